// The list's rules for one word at a time, for the tests and the fuzz targets to hold the commands
// against: lines split and joined, the slots a draw reaches, and adding or deleting one word.
#pragma once

#include "wordlist/list_format.h"
#include "wordlist/word_commands.h"

#include <bitset>
#include <optional>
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

/// Slots (index 0..9 for slots 1..10) that some draw number from 10 to slotCount + 9 reaches,
/// one entry per line of the text, in file order. Only slots that the line has are set.
inline std::vector<std::bitset<kSlotsPerLine>> reachableSlots(std::string_view joinedText)
{
    const DrawReach reach(joinedText);
    std::vector<std::bitset<kSlotsPerLine>> slots;
    LineReader reader(joinedText);
    while (const auto line = reader.next())
        slots.push_back(reach.reachedSlots(*line));
    return slots;
}

/// Adds one word to the joined text by the add rule: refused when a draw reaches a slot that
/// holds it; else into the first empty slot, in file order, that numbers of its own line's
/// marker reach; else on a new block line (no room past kLargestMarker).
inline WordFate addOneWord(std::string& text, std::string_view word)
{
    const DrawReach reach(text);
    std::optional<std::size_t> place;
    LineReader reader(text);
    while (const auto line = reader.next()) {
        const auto reached = reach.reachedSlots(*line);
        const auto own = reach.byOwnMarker(line->start);
        SlotReader slots(line->text);
        for (auto slot = slots.next(); slot && slot->number <= kSlotsPerLine;
             slot = slots.next()) {
            const auto k = static_cast<std::size_t>(slot->number - 1);
            if (reached[k] && slot->text == word)
                return WordFate::Refused;
            if (!place && own[k] && slot->text.empty())
                place = line->start + slot->start;
        }
    }
    if (place) {
        text.insert(*place, word);
        return WordFate::Taken;
    }
    const auto block = nextBlockNumber(text);
    if (!block)
        return WordFate::NoRoom;
    appendBlockLine(text, *block, {&word, 1});
    return WordFate::Taken;
}

/// The joined text with the word added, or nothing when it was not.
inline std::optional<std::string> withWordAdded(std::string text, std::string_view word)
{
    if (addOneWord(text, word) != WordFate::Taken)
        return std::nullopt;
    return text;
}

/// The joined text with every slot of a marked line that holds the word emptied, or nothing when
/// no such slot holds it: the word between two commas is looked for in each line, as the Parts'
/// search key does, again after each one emptied.
inline std::optional<std::string> withWordDeleted(std::string text, std::string_view word)
{
    const std::string key = "," + std::string(word) + ",";
    std::string result;
    bool deleted = false;
    LineReader reader(text);
    while (const auto line = reader.next()) {
        std::string changed(line->text);
        for (auto at = carriesMarker(changed) ? changed.find(key) : std::string::npos;
             at != std::string::npos; at = changed.find(key, at + 1)) {
            changed.erase(at + 1, word.size());
            deleted = true;
        }
        result += changed;
        result += line->end;
    }
    if (!deleted)
        return std::nullopt;
    return result;
}

} // namespace zorva
