// Arbitrary file bytes and an arbitrary word of A to Z. Adding does what the model does: it
// refuses exactly a word that a draw reaches, or one that finds no place, and otherwise puts it
// in exactly one more slot, one that a draw reaches, and takes no word out of the list; deleting
// empties every slot of every marked line that holds the word, and nothing else, or says it is
// unknown when none did.
#include "fuzz_support.h"
#include "list_model.h"
#include "wordlist/add_word.h"
#include "wordlist/delete_word.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <optional>
#include <set>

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

// The slot count and the slots the draw numbers 10 to slotCount + 9 reach, worked out here number
// by number from the draw's rules (no code of the list's), for small slot counts.
struct Reach {
    std::int64_t slotCount = 0;
    std::vector<std::vector<bool>> slots; // per line, slots 1 to 10 at 0 to 9
};

bool marked(const std::string& line)
{
    return line.size() >= 2 && line[0] == ' ' && line[1] >= '0' && line[1] <= '9';
}

std::optional<Reach> reachByNumbers(const std::vector<std::string>& lines)
{
    Reach reach;
    std::optional<std::size_t> last;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (marked(lines[i]))
            last = i;
    }
    reach.slots.assign(lines.size(), std::vector<bool>(10, false));
    if (!last)
        return reach;
    const std::string& lastLine = lines[*last];
    const auto comma = lastLine.find(',');
    if (comma == std::string::npos)
        return reach;
    std::size_t i = 1;
    while (i < comma && lastLine[i] >= '0' && lastLine[i] <= '9') {
        reach.slotCount = reach.slotCount * 10 + (lastLine[i] - '0');
        if (reach.slotCount > 5000)
            return std::nullopt;
        ++i;
    }
    for (std::int64_t number = 10; number <= reach.slotCount + 9; ++number) {
        const std::string wanted = " " + std::to_string(number / 10 * 10);
        std::size_t line = *last;
        for (std::size_t j = 0; j < lines.size(); ++j) {
            if (lines[j].substr(0, lines[j].find(',')) == wanted &&
                lines[j].find(',') != lines[j].npos) {
                line = j;
                break;
            }
        }
        reach.slots[line][static_cast<std::size_t>(number % 10 == 0 ? 9 : number % 10 - 1)] = true;
    }
    return reach;
}

// The words in the slots that the reach worked out number by number covers.
std::set<std::string> wordsReached(const std::vector<std::string>& lines, const Reach& reach)
{
    std::set<std::string> words;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        for (std::size_t k = 0; k < 10; ++k) {
            const std::string_view slot = slotOf(lines[i], int(k) + 1);
            if (reach.slots[i][k] && slot.find_first_not_of(' ') != std::string_view::npos)
                words.emplace(slot);
        }
    }
    return words;
}

// True when a draw number reaches a slot of the lines that holds the word.
bool reachedByADraw(const std::vector<std::string>& lines, std::string_view word)
{
    const auto reach = reachByNumbers(lines);
    const auto reachable = reachableSlots(joinLines(lines));
    for (std::size_t i = 0; i < lines.size(); ++i) {
        for (std::size_t k = 0; k < 10; ++k) {
            const bool byNumbers =
                reach ? bool(reach->slots[i][k]) : i < reachable.size() && reachable[i][k];
            if (byNumbers && slotOf(lines[i], int(k) + 1) == word)
                return true;
        }
    }
    return false;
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

    // Adding: as the model adds one word (refused when a draw reaches it; else the first empty
    // slot its own marker reaches, a new block line, or when that line would take words out of
    // the list, the first empty slot a draw reaches), and never a listed word lost.
    const auto lines = listLines(bytes);
    const bool listed = reachedByADraw(lines, word);
    std::string expected(bytes);
    const WordFate fate = addOneWord(expected, word);
    const CommandOutcome added = addWord(dictionary, display);
    const std::string afterAdd = fuzz::readBytes(file);
    if (fate == WordFate::Taken) {
        ZORVA_CHECK(!listed);
        ZORVA_CHECK(added == CommandOutcome::Changed);
        ZORVA_CHECK(afterAdd == expected);
        const auto addedLines = listLines(afterAdd);
        ZORVA_CHECK(slotsHolding(addedLines, word) == slotsHolding(lines, word) + 1);
        ZORVA_CHECK(reachedByADraw(addedLines, word));
        // Every word a draw reached before, a draw reaches after, worked out number by number.
        const auto before = reachByNumbers(lines);
        const auto after = reachByNumbers(addedLines);
        if (before && after) {
            const auto listedAfter = wordsReached(addedLines, *after);
            for (const auto& listedWord : wordsReached(lines, *before))
                ZORVA_CHECK(listedAfter.count(listedWord) == 1);
        }
    } else {
        ZORVA_CHECK(listed == (fate == WordFate::Refused));
        ZORVA_CHECK(added == CommandOutcome::Refused);
        ZORVA_CHECK(afterAdd == bytes);
    }

    // Deleting: every slot of every marked line that holds the word is emptied, nothing else.
    auto kept = listLines(afterAdd);
    const CommandOutcome deleted = deleteWord(dictionary, display);
    const std::string afterDelete = fuzz::readBytes(file);
    std::size_t emptied = 0;
    for (auto& line : kept) {
        if (!marked(line))
            continue;
        std::size_t comma = line.find(',');
        while (comma != std::string::npos) {
            const std::size_t next = line.find(',', comma + 1);
            if (next == std::string::npos)
                break;
            if (std::string_view(line).substr(comma + 1, next - comma - 1) == word) {
                line.erase(comma + 1, word.size());
                ++emptied;
                comma += 1;
            } else {
                comma = next;
            }
        }
    }
    if (deleted == CommandOutcome::Refused) {
        ZORVA_CHECK(emptied == 0);
        ZORVA_CHECK(afterDelete == afterAdd);
    } else {
        ZORVA_CHECK(deleted == CommandOutcome::Changed);
        ZORVA_CHECK(emptied > 0);
        ZORVA_CHECK(afterDelete == joinLines(kept) + "\r\n");
    }
    return 0;
}
