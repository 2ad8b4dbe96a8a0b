// Arbitrary file bytes and an arbitrary word of A to Z. Adding refuses exactly a word that a draw
// reaches, and otherwise puts it in exactly one more slot, one that a draw reaches, and changes
// nothing else (or says the list is full); deleting empties every slot of every marked line that
// holds the word, and nothing else, or says it is unknown when none did.
#include "fuzz_support.h"
#include "list_model.h"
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

// The lines that a rewrite keeps of these bytes: the list starts after the byte-order marks and
// line ends at its top.
std::vector<std::string> keptLines(std::string_view bytes)
{
    for (;;) {
        if (bytes.starts_with("\xEF\xBB\xBF"))
            bytes.remove_prefix(3);
        else if (!bytes.empty() && (bytes[0] == '\r' || bytes[0] == '\n'))
            bytes.remove_prefix(1);
        else
            return splitLines(bytes);
    }
}

// The slots of a line (0 to 9) that numbers of the line's own marker reach: the first line
// whose marker is " <10d>", d from 1 to (slotCount + 9) / 10, for the numbers of its decade up
// to slotCount + 9.
std::vector<bool> ownReach(const std::vector<std::string>& lines, std::size_t i,
                           std::int64_t slotCount)
{
    std::vector<bool> slots(10, false);
    const auto comma = lines[i].find(',');
    if (!marked(lines[i]) || comma == std::string::npos)
        return slots;
    const std::string marker = lines[i].substr(0, comma);
    for (std::int64_t number = 10; number <= slotCount + 9; ++number) {
        if (marker != " " + std::to_string(number / 10 * 10))
            continue;
        // The first line of the marker: a line that only starts like it, without a comma, is
        // no line of it (the draw looks for the marker and its comma).
        bool first = true;
        for (std::size_t j = 0; j < i; ++j) {
            const auto earlierComma = lines[j].find(',');
            first = first && (earlierComma == std::string::npos ||
                              lines[j].substr(0, earlierComma) != marker);
        }
        if (first && lines[i].find(',') != std::string::npos)
            slots[static_cast<std::size_t>(number % 10 == 0 ? 9 : number % 10 - 1)] = true;
    }
    return slots;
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

// The largest marker number (read up to its comma, at most INT32_MAX).
std::int64_t largestMarker(const std::vector<std::string>& lines)
{
    std::int64_t largest = 0;
    for (const auto& line : lines) {
        if (!marked(line) || line.find(',') == line.npos)
            continue;
        std::int64_t number = 0;
        for (std::size_t i = 1; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i)
            number = std::min<std::int64_t>(number * 10 + (line[i] - '0'), INT32_MAX);
        largest = std::max(largest, number);
    }
    return largest;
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

    // Adding: refused when a draw reaches the word; else into the first empty slot that numbers
    // of its line's own marker reach, in file order, or on a new block line at the end, numbered
    // the next multiple of ten above every marker, unless that passes 2147483640.
    auto lines = keptLines(bytes);
    const auto reach = reachByNumbers(lines);
    const std::size_t held = slotsHolding(lines, word);
    const bool listed = reachedByADraw(lines, word);
    const CommandOutcome added = addWord(dictionary, display);
    const std::string afterAdd = fuzz::readBytes(file);
    if (added == CommandOutcome::Refused) {
        ZORVA_CHECK(listed || largestMarker(lines) / 10 * 10 + 10 > 2147483640);
        ZORVA_CHECK(afterAdd == bytes);
    } else {
        ZORVA_CHECK(!listed);
        ZORVA_CHECK(added == CommandOutcome::Changed);
        bool placed = false;
        if (reach) {
            for (std::size_t i = 0; i < lines.size() && !placed; ++i) {
                const auto own = ownReach(lines, i, reach->slotCount);
                for (std::size_t k = 0; k < 10 && !placed; ++k) {
                    const auto start = slotStart(lines[i], k);
                    if (own[k] && start && lines[i][*start] == ',') {
                        lines[i].insert(*start, word);
                        placed = true;
                    }
                }
            }
        } else {
            // A slot count too large to enumerate: no line's own marker reaches beyond the
            // list's own reckoning; the place is checked by the reach below.
            const auto addedLines = keptLines(afterAdd);
            placed = addedLines.size() == lines.size();
            if (placed)
                lines = addedLines;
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
            // The next multiple of ten above the largest marker number (read up to its comma, at
            // most INT32_MAX).
            const std::int64_t largest = largestMarker(lines);
            ZORVA_CHECK(digits == std::to_string(largest / 10 * 10 + 10));
            ZORVA_CHECK(largest / 10 * 10 + 10 <= 2147483640);
            lines.push_back(block);
        }
        ZORVA_CHECK(afterAdd == joinLines(lines) + "\r\n");
        ZORVA_CHECK(slotsHolding(splitLines(afterAdd), word) == held + 1);
        // A draw reaches the word.
        ZORVA_CHECK(reachedByADraw(keptLines(afterAdd), word));
    }

    // Deleting: every slot of every marked line that holds the word is emptied, nothing else.
    lines = keptLines(afterAdd);
    const CommandOutcome deleted = deleteWord(dictionary, display);
    const std::string afterDelete = fuzz::readBytes(file);
    std::size_t emptied = 0;
    for (auto& line : lines) {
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
        ZORVA_CHECK(afterDelete == joinLines(lines) + "\r\n");
    }
    return 0;
}
