// Arbitrary file bytes and an arbitrary word of A to Z: adding puts the word in exactly one more
// slot, one that a draw reaches, and changes nothing else; deleting empties exactly one slot or
// changes nothing.
#include "fuzz_support.h"
#include "wordlist/add_word.h"
#include "wordlist/delete_word.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <optional>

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

// Where slot k (0 to 9) of a line starts, just after its comma, when the line has that slot.
std::optional<std::size_t> slotStart(const std::string& line, std::size_t k)
{
    std::size_t comma = line.find(',');
    for (std::size_t i = 0; i < k && comma != std::string::npos; ++i)
        comma = line.find(',', comma + 1);
    if (comma == std::string::npos || line.find(',', comma + 1) == std::string::npos)
        return std::nullopt;
    return comma + 1;
}

// The lines that a rewrite keeps of these bytes: leading empty lines vanish, and so does a
// byte-order mark that this brings to the start, where every reader skips it (again and again,
// for marks and empty lines in turn).
std::vector<std::string> keptLines(std::string_view bytes)
{
    auto lines = splitLines(bytes);
    for (;;) {
        lines.erase(lines.begin(), std::find_if(lines.begin(), lines.end(),
                                                [](const std::string& l) { return !l.empty(); }));
        if (lines.empty() || !lines.front().starts_with("\xEF\xBB\xBF"))
            return lines;
        lines.front().erase(0, 3);
    }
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

    // Adding: the word goes into the first empty slot that a draw reaches, in file order, or on
    // a new block line at the end; every other line stays as it was.
    auto lines = keptLines(bytes);
    const auto reach = reachByNumbers(lines);
    const std::size_t held = slotsHolding(lines, word);
    const CommandOutcome added = addWord(dictionary, display);
    const std::string afterAdd = fuzz::readBytes(file);
    if (added == CommandOutcome::Refused) {
        ZORVA_CHECK(held > 0);
        ZORVA_CHECK(afterAdd == bytes);
    } else {
        ZORVA_CHECK(added == CommandOutcome::Changed);
        bool placed = false;
        if (reach) {
            for (std::size_t i = 0; i < lines.size() && !placed; ++i) {
                for (std::size_t k = 0; k < 10 && !placed; ++k) {
                    const auto start = slotStart(lines[i], k);
                    if (reach->slots[i][k] && start && lines[i][*start] == ',') {
                        lines[i].insert(*start, word);
                        placed = true;
                    }
                }
            }
        } else {
            // A slot count too large to enumerate: the first empty reachable slot by the list's
            // own reckoning.
            const auto reachable = reachableSlots(joinLines(lines));
            for (std::size_t i = 0; i < lines.size() && !placed; ++i) {
                for (std::size_t k = 0; k < 10 && !placed; ++k) {
                    const auto start = slotStart(lines[i], k);
                    if (i < reachable.size() && reachable[i][k] && start &&
                        lines[i][*start] == ',') {
                        lines[i].insert(*start, word);
                        placed = true;
                    }
                }
            }
        }
        if (!placed) {
            const auto addedLines = splitLines(afterAdd);
            ZORVA_CHECK(!addedLines.empty());
            const std::string& block = addedLines.back();
            ZORVA_CHECK(onlyFileCharacters(block));
            // A space, a number, then the word in slot 1 of ten.
            const std::string tail = "," + word + ",,,,,,,,,,";
            ZORVA_CHECK(block.size() > tail.size() + 1 && block.ends_with(tail) && block[0] == ' ');
            const std::string_view digits(block.data() + 1, block.size() - 1 - tail.size());
            ZORVA_CHECK(std::all_of(digits.begin(), digits.end(),
                                    [](char c) { return c >= '0' && c <= '9'; }));
            // Ten more than the largest marker number (read up to its comma, at most INT32_MAX).
            std::int64_t largest = 0;
            for (const auto& line : lines) {
                if (!marked(line) || line.find(',') == line.npos)
                    continue;
                std::int64_t number = 0;
                for (std::size_t i = 1; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i)
                    number = std::min<std::int64_t>(number * 10 + (line[i] - '0'), INT32_MAX);
                largest = std::max(largest, number);
            }
            ZORVA_CHECK(digits == std::to_string(largest + 10));
            lines.push_back(block);
        }
        ZORVA_CHECK(afterAdd == joinLines(lines) + "\r\n");
        ZORVA_CHECK(slotsHolding(splitLines(afterAdd), word) == held + 1);
        // Some draw number reaches the word.
        const auto after = splitLines(afterAdd);
        const auto afterReach = reachByNumbers(after);
        const auto reachable = reachableSlots(joinedText(afterAdd));
        bool reached = false;
        for (std::size_t i = 0; i < after.size(); ++i) {
            for (std::size_t k = 0; k < 10; ++k) {
                // The joined text ends at its last line end: an empty last line has no entry.
                const bool byNumbers = afterReach ? bool(afterReach->slots[i][k])
                                                  : i < reachable.size() && reachable[i][k];
                reached = reached || (byNumbers && slotOf(after[i], int(k) + 1) == word);
            }
        }
        ZORVA_CHECK(reached);
    }

    // Deleting: the first slot holding the word is emptied, nothing else changes.
    lines = keptLines(afterAdd);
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
