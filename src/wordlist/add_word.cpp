#include "wordlist/add_word.h"

#include "display/messages.h"
#include "wordlist/add_words.h"

#include <algorithm>

namespace zorva {

std::size_t takeEmptyReachableSlot(std::string_view line, std::bitset<kSlotsPerLine>& reachable)
{
    std::size_t comma = line.find(',');
    for (std::size_t k = 0; k < kSlotsPerLine && comma != std::string_view::npos; ++k) {
        const std::size_t next = line.find(',', comma + 1);
        if (next == comma + 1 && reachable[k]) {
            reachable.reset(k);
            return next;
        }
        comma = next;
    }
    return std::string_view::npos;
}

std::size_t findEmptyPair(std::string_view text, std::size_t from)
{
    return findPair(text, from, ',', ',');
}

std::int64_t nextBlockNumber(std::string_view text)
{
    std::int64_t largest = 0;
    LineReader reader(text);
    while (const auto line = reader.next()) {
        if (carriesMarker(line->text))
            largest = std::max<std::int64_t>(largest, markerNumber(line->text));
    }
    return largest + 10;
}

bool addWordTo(std::string& text, std::string_view word)
{
    // A slot cannot span a line end, so the whole text is searched at once.
    if (findWordSlot(text, word) != std::string_view::npos)
        return false;
    // Most lines are full: only those holding ",," are looked at closely.
    const auto emptyPair = [&text](std::size_t from) { return findEmptyPair(text, from); };
    if (std::size_t pair = emptyPair(0); pair != std::string::npos) {
        const DrawReach reach = drawReach(text);
        const auto& starts = reach.lineStarts;
        while (pair != std::string::npos) {
            // The line that holds the pair, and where it ends.
            const auto index = static_cast<std::size_t>(
                std::upper_bound(starts.begin(), starts.end(), pair) - starts.begin() - 1);
            LineReader reader(std::string_view(text).substr(starts[index]));
            const std::string_view line = reader.next()->text;
            auto reached = reach.reached(index);
            const std::size_t at = takeEmptyReachableSlot(line, reached);
            if (at != std::string_view::npos) {
                text.insert(starts[index] + at, word);
                return true;
            }
            pair = emptyPair(starts[index] + line.size());
        }
    }
    std::string line = markerText(nextBlockNumber(text));
    line += ',';
    line += word;
    line += ",,,,,,,,,,";
    if (!text.empty())
        text += "\r\n";
    text += line;
    return true;
}

std::optional<std::string> withWordAdded(std::string text, std::string_view word)
{
    if (!addWordTo(text, word))
        return std::nullopt;
    return text;
}

CommandOutcome addWord(const Dictionary& dictionary, DisplayOperations& display)
{
    return addWords(dictionary, display, 1);
}

} // namespace zorva
