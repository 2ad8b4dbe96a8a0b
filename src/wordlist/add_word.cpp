#include "wordlist/add_word.h"

#include "wordlist/add_words.h"

#include "display/messages.h"

#include <algorithm>
#include <cstring>

namespace zorva {
namespace {

// Where the first empty slot of a line that is also reachable starts (just after its first
// comma), or npos.
std::size_t emptyReachableSlot(std::string_view line, std::bitset<kSlotsPerLine> reachable)
{
    std::size_t comma = line.find(',');
    for (int k = 0; k < kSlotsPerLine && comma != std::string_view::npos; ++k) {
        const std::size_t next = line.find(',', comma + 1);
        if (next == comma + 1 && reachable[static_cast<std::size_t>(k)])
            return next;
        comma = next;
    }
    return std::string_view::npos;
}

} // namespace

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

std::optional<std::string> withWordAdded(std::string text, std::string_view word)
{
    // A slot cannot span a line end, so the whole text is searched at once.
    if (findWordSlot(text, word) != std::string_view::npos)
        return std::nullopt;
    // Most lines are full: only those holding ",," are looked at closely.
    const auto emptyPair = [&text](std::size_t from) {
        const void* found = ::memmem(text.data() + from, text.size() - from, ",,", 2);
        return found ? static_cast<std::size_t>(static_cast<const char*>(found) - text.data())
                     : std::string::npos;
    };
    if (std::size_t pair = emptyPair(0); pair != std::string::npos) {
        const DrawReach reach = drawReach(text);
        LineReader reader(text);
        for (std::size_t index = 0; const auto line = reader.next(); ++index) {
            const std::size_t lineEnd = line->start + line->text.size();
            if (lineEnd < pair)
                continue;
            const std::size_t at = emptyReachableSlot(line->text, reach.reached(index));
            if (at != std::string_view::npos) {
                text.insert(line->start + at, word);
                return text;
            }
            pair = emptyPair(lineEnd);
            if (pair == std::string::npos)
                break;
        }
    }
    std::string line = markerText(nextBlockNumber(text));
    line += ',';
    line += word;
    line += ",,,,,,,,,,";
    if (!text.empty())
        text += "\r\n";
    text += line;
    return text;
}

CommandOutcome addWord(const Dictionary& dictionary, DisplayOperations& display)
{
    return addWords(dictionary, display, 1);
}

} // namespace zorva
