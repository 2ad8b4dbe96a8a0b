// The list's rules for one word at a time, worked out plainly from the lines, for the tests and
// the fuzz targets to hold the commands and the walk against: lines split and saved, the slots a
// draw reaches, and adding or deleting one word.
#pragma once

#include "wordlist/list_format.h"
#include "wordlist/word_commands.h"

#include <array>
#include <bitset>
#include <climits>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace zorva {

/// The lines of file bytes as an editor shows them (see LineReader); a UTF-8 byte-order mark at
/// the start is skipped.
inline std::vector<std::string> splitLines(std::string_view bytes)
{
    std::vector<std::string> lines;
    LineReader reader(withoutByteOrderMark(bytes));
    while (const auto line = reader.next())
        lines.emplace_back(line->text);
    return lines;
}

/// The lines of the list in file bytes: those after the byte-order marks and line ends at the top.
inline std::vector<std::string> listLines(std::string_view bytes)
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

/// Joins lines for a rewrite: CR LF between two lines; empty lines before the first non-empty
/// one vanish. No line end follows the last line.
inline std::string joinLines(const std::vector<std::string>& lines)
{
    std::string buffer;
    for (const auto& line : lines) {
        if (!buffer.empty())
            buffer += "\r\n";
        buffer += line;
    }
    return buffer;
}

/// Lines as a rewrite saves them: each followed by CR LF.
inline std::string savedLines(const std::vector<std::string>& lines)
{
    std::string bytes;
    for (const auto& line : lines)
        bytes += line + "\r\n";
    return bytes;
}

namespace model {

inline bool marked(const std::string& line)
{
    return line.size() >= 2 && line[0] == ' ' && line[1] >= '0' && line[1] <= '9';
}

// The text before the first comma, when there is one.
inline std::optional<std::string> markerOf(const std::string& line)
{
    const auto comma = line.find(',');
    if (comma == std::string::npos)
        return std::nullopt;
    return line.substr(0, comma);
}

// The number the slot count reads in a marked line: the digits after the marker's leading
// spaces, at most INT32_MAX.
inline std::int64_t numberOf(const std::string& line)
{
    const auto marker = markerOf(line);
    if (!marked(line) || !marker)
        return 0;
    std::size_t i = marker->find_first_not_of(' ');
    std::int64_t number = 0;
    for (; i < marker->size() && (*marker)[i] >= '0' && (*marker)[i] <= '9'; ++i)
        number = std::min<std::int64_t>(number * 10 + ((*marker)[i] - '0'), INT32_MAX);
    return number;
}

// d when the marker is " " followed by the digits of 10 d, as the draw writes markers; else 0.
inline std::int64_t decadeOf(const std::string& line)
{
    const auto marker = markerOf(line);
    if (!marker || marker->size() < 3 || marker->size() > 12)
        return 0;
    const std::string digits = marker->substr(1);
    if (digits.find_first_not_of("0123456789") != std::string::npos)
        return 0;
    const std::int64_t value = std::stoll(digits);
    return " " + std::to_string(value) == *marker && value % 10 == 0 ? value / 10 : 0;
}

// How many of slots 1 to 10 a line has: slot k closes with the line's (k+1)-th comma.
inline std::size_t slotsHad(const std::string& line)
{
    const auto commas = static_cast<std::size_t>(std::count(line.begin(), line.end(), ','));
    return commas == 0 ? 0 : std::min<std::size_t>(commas - 1, kSlotsPerLine);
}

// The draw's reach over the lines: how many numbers from 10 to slotCount + 9 reach each slot,
// and which of them its own marker reaches.
struct Reach {
    std::vector<std::array<std::uint64_t, kSlotsPerLine>> numbers;
    std::vector<std::bitset<kSlotsPerLine>> own;
    std::optional<std::size_t> last; // the last marked line
    std::map<std::int64_t, std::size_t> firstOfDecade;
};

inline Reach reachOf(const std::vector<std::string>& lines)
{
    Reach reach;
    reach.numbers.resize(lines.size());
    reach.own.resize(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (marked(lines[i]))
            reach.last = i;
        if (const std::int64_t decade = decadeOf(lines[i]); decade > 0)
            reach.firstOfDecade.emplace(decade, i);
    }
    if (!reach.last)
        return reach;
    const std::int64_t lastNumber = numberOf(lines[*reach.last]) + 9;
    for (std::int64_t units = 0; units < 10; ++units) {
        const auto k = static_cast<std::size_t>(units == 0 ? 9 : units - 1);
        // Numbers ending in `units`, 10 and above: the decades 1 to (lastNumber - units) / 10.
        const std::int64_t decades = lastNumber < units + 10 ? 0 : (lastNumber - units) / 10;
        std::int64_t found = 0;
        for (const auto& [decade, i] : reach.firstOfDecade) {
            if (decade <= decades) {
                ++found;
                reach.own[i].set(k);
                reach.numbers[i][k] += 1;
            }
        }
        reach.numbers[*reach.last][k] += static_cast<std::uint64_t>(decades - found);
    }
    for (std::size_t i = 0; i < lines.size(); ++i) {
        for (std::size_t k = slotsHad(lines[i]); k < static_cast<std::size_t>(kSlotsPerLine); ++k) {
            reach.numbers[i][k] = 0;
            reach.own[i].reset(k);
        }
    }
    return reach;
}

// Slot k (from 0) of a line and where its text starts, when the line has it.
inline std::optional<std::pair<std::string, std::size_t>> slotAt(const std::string& line,
                                                                 std::size_t k)
{
    if (k >= slotsHad(line))
        return std::nullopt;
    std::size_t comma = line.find(',');
    for (std::size_t i = 0; i < k; ++i)
        comma = line.find(',', comma + 1);
    const std::size_t next = line.find(',', comma + 1);
    return std::pair(line.substr(comma + 1, next - comma - 1), comma + 1);
}

inline bool blank(const std::string& slot)
{
    return slot.find_first_not_of(' ') == std::string::npos;
}

// The words of the list: the non-blank slots a draw reaches.
inline std::set<std::string> listedWords(const std::vector<std::string>& lines)
{
    const Reach reach = reachOf(lines);
    std::set<std::string> words;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        for (std::size_t k = 0; k < static_cast<std::size_t>(kSlotsPerLine); ++k) {
            const auto slot = slotAt(lines[i], k);
            if (slot && reach.numbers[i][k] > 0 && !blank(slot->first))
                words.insert(slot->first);
        }
    }
    return words;
}

} // namespace model

/// Slots (index 0..9 for slots 1..10) that some draw number from 10 to slotCount + 9 reaches,
/// one entry per line of the list, in file order. Only slots that the line has are set.
inline std::vector<std::bitset<kSlotsPerLine>> reachableSlots(std::string_view bytes)
{
    const model::Reach reach = model::reachOf(listLines(bytes));
    std::vector<std::bitset<kSlotsPerLine>> slots;
    for (const auto& numbers : reach.numbers) {
        std::bitset<kSlotsPerLine> reached;
        for (std::size_t k = 0; k < numbers.size(); ++k)
            reached[k] = numbers[k] > 0;
        slots.push_back(reached);
    }
    return slots;
}

/// Adds one word to the file bytes by the add rule, leaving them as a rewrite saves them when
/// it is taken: refused when a draw reaches a slot that holds it; else into the first empty
/// slot, in file order, that numbers of its own line's marker reach; else on a new block line
/// numbered the next ten above the largest marker (no room past kLargestMarker), unless the last
/// marked line holds a listed word and is not its marker's first line (the new line would take
/// the numbers that reach it): then into the first empty slot that a draw reaches, or refused,
/// naming that line (lineToMend, as an editor numbers the lines of the bytes).
inline WordFate addOneWord(std::string& bytes, std::string_view word,
                           std::size_t* lineToMend = nullptr)
{
    std::vector<std::string> lines = listLines(bytes);
    const model::Reach reach = model::reachOf(lines);
    const auto placeWhere = [&](const auto& open) -> bool {
        for (std::size_t i = 0; i < lines.size(); ++i) {
            for (std::size_t k = 0; k < static_cast<std::size_t>(kSlotsPerLine); ++k) {
                const auto slot = model::slotAt(lines[i], k);
                if (slot && slot->first.empty() && open(i, k)) {
                    lines[i].insert(slot->second, word);
                    bytes = savedLines(lines);
                    return true;
                }
            }
        }
        return false;
    };
    for (std::size_t i = 0; i < lines.size(); ++i) {
        for (std::size_t k = 0; k < static_cast<std::size_t>(kSlotsPerLine); ++k) {
            const auto slot = model::slotAt(lines[i], k);
            if (slot && reach.numbers[i][k] > 0 && slot->first == word)
                return WordFate::Refused;
        }
    }
    if (placeWhere([&](std::size_t i, std::size_t k) { return reach.own[i][k]; }))
        return WordFate::Taken;
    std::int64_t largest = 0;
    for (const auto& line : lines)
        largest = std::max(largest, model::numberOf(line));
    const std::int64_t block = largest / 10 * 10 + 10;
    if (block > kLargestMarker)
        return WordFate::NoRoom;
    bool strands = false;
    if (reach.last) {
        const std::size_t last = *reach.last;
        const auto first = reach.firstOfDecade.find(model::decadeOf(lines[last]));
        const bool firstOfItsMarker = first != reach.firstOfDecade.end() && first->second == last;
        for (std::size_t k = 0; k < static_cast<std::size_t>(kSlotsPerLine); ++k) {
            const auto slot = model::slotAt(lines[last], k);
            strands = strands || (!firstOfItsMarker && slot && reach.numbers[last][k] > 0 &&
                                  !model::blank(slot->first));
        }
    }
    if (strands) {
        if (placeWhere([&](std::size_t i, std::size_t k) { return reach.numbers[i][k] > 0; }))
            return WordFate::Taken;
        if (lineToMend)
            *lineToMend = linesBeforeList(bytes) + *reach.last + 1;
        return WordFate::LineToMend;
    }
    std::string line = markerText(block) + "," + std::string(word) + ",,,,,,,,,,";
    lines.push_back(line);
    bytes = savedLines(lines);
    return WordFate::Taken;
}

/// The saved bytes with the word added, or nothing when it was not.
inline std::optional<std::string> withWordAdded(std::string bytes, std::string_view word)
{
    if (addOneWord(bytes, word) != WordFate::Taken)
        return std::nullopt;
    return bytes;
}

/// The saved bytes with every slot of a marked line that holds the word emptied, or nothing when
/// no such slot holds it: the word between two commas is looked for in each line, as the delete's
/// search key does, again after each one emptied.
inline std::optional<std::string> withWordDeleted(std::string_view bytes, std::string_view word)
{
    const std::string key = "," + std::string(word) + ",";
    std::vector<std::string> lines = listLines(bytes);
    bool deleted = false;
    for (auto& line : lines) {
        for (auto at = model::marked(line) ? line.find(key) : std::string::npos;
             at != std::string::npos; at = line.find(key, at + 1)) {
            line.erase(at + 1, word.size());
            deleted = true;
        }
    }
    if (!deleted)
        return std::nullopt;
    return savedLines(lines);
}

} // namespace zorva
