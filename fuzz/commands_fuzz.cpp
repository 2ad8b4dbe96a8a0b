// Arbitrary file bytes and an arbitrary word of A to Z: adding puts the word in exactly one more
// slot and changes nothing else; deleting empties exactly one slot or changes nothing.
#include "fuzz_support.h"
#include "wordlist/add_word.h"
#include "wordlist/delete_word.h"

#include <algorithm>
#include <cstdint>

namespace {

using namespace zorva;

// How many slots (text between two commas) hold the word.
std::size_t slotsHolding(const std::vector<std::string>& lines, std::string_view word)
{
    std::size_t count = 0;
    for (const auto& line : lines) {
        std::size_t comma = line.find(',');
        while (comma != std::string::npos) {
            const std::size_t next = line.find(',', comma + 1);
            if (next == std::string::npos)
                break;
            count += std::string_view(line).substr(comma + 1, next - comma - 1) == word;
            comma = next;
        }
    }
    return count;
}

bool onlyFileCharacters(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' || c == ',';
    });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const std::size_t wordLength = 1 + data[0] % 15;
    if (size < 1 + wordLength)
        return 0;
    std::string word;
    for (std::size_t i = 0; i < wordLength; ++i)
        word += static_cast<char>('A' + data[1 + i] % 26);
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1 + wordLength,
                                 size - 1 - wordLength);

    const auto& file = fuzz::scratchFile();
    fuzz::writeBytes(file, bytes);
    const Dictionary dictionary(file);
    NullDisplay display;
    display.answer = word;

    // Adding: the word goes between the first two adjacent commas of the file, or on a new
    // block line at the end; every other line stays as it was.
    auto lines = splitLines(bytes);
    const std::size_t held = slotsHolding(lines, word);
    const CommandOutcome added = addWord(dictionary, display);
    const std::string afterAdd = fuzz::readBytes(file);
    if (added == CommandOutcome::Refused) {
        ZORVA_CHECK(held > 0);
        ZORVA_CHECK(afterAdd == bytes);
    } else {
        ZORVA_CHECK(added == CommandOutcome::Changed);
        const auto empty = std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
            return l.find(",,") != l.npos;
        });
        if (empty != lines.end()) {
            empty->insert(empty->find(",,") + 1, word);
        } else {
            const auto added = splitLines(afterAdd);
            ZORVA_CHECK(!added.empty());
            const std::string& block = added.back();
            ZORVA_CHECK(onlyFileCharacters(block));
            // A space, a number, then the word in slot 1 of ten.
            const std::string tail = "," + word + ",,,,,,,,,,";
            ZORVA_CHECK(block.size() > tail.size() + 1 && block.ends_with(tail) && block[0] == ' ');
            const std::string_view digits(block.data() + 1, block.size() - 1 - tail.size());
            ZORVA_CHECK(std::all_of(digits.begin(), digits.end(),
                                    [](char c) { return c >= '0' && c <= '9'; }));
            lines.push_back(block);
        }
        ZORVA_CHECK(afterAdd == joinLines(lines) + "\r\n");
        ZORVA_CHECK(slotsHolding(splitLines(afterAdd), word) == held + 1);
    }

    // Deleting: the first slot holding the word is emptied, nothing else changes.
    lines = splitLines(afterAdd);
    const CommandOutcome deleted = deleteWord(dictionary, display);
    const std::string afterDelete = fuzz::readBytes(file);
    if (deleted == CommandOutcome::Refused) {
        ZORVA_CHECK(slotsHolding(lines, word) == 0);
        ZORVA_CHECK(afterDelete == afterAdd);
    } else {
        ZORVA_CHECK(deleted == CommandOutcome::Changed);
        const std::string key = "," + word + ",";
        const auto holding = std::find_if(lines.begin(), lines.end(), [&](const std::string& l) {
            return l.find(key) != l.npos;
        });
        ZORVA_CHECK(holding != lines.end());
        holding->erase(holding->find(key) + 1, word.size());
        ZORVA_CHECK(afterDelete == joinLines(lines) + "\r\n");
        ZORVA_CHECK(slotsHolding(splitLines(afterDelete), word) + 1 ==
                    slotsHolding(splitLines(afterAdd), word));
    }
    return 0;
}
