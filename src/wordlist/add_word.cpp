#include "wordlist/add_word.h"

#include "display/messages.h"

#include <algorithm>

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
    if (text.find(",,") != std::string::npos) {
        const auto reachable = reachableSlots(text);
        LineReader reader(text);
        for (std::size_t index = 0; const auto line = reader.next(); ++index) {
            if (reachable[index].none() || line->text.find(",,") == std::string_view::npos)
                continue;
            const std::size_t at = emptyReachableSlot(line->text, reachable[index]);
            if (at != std::string_view::npos) {
                text.insert(line->start + at, word);
                return text;
            }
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
    return runWordCommand(
        dictionary, display,
        {messages::kAddCaption, withWordAdded, messages::kAddRefusalTitle, messages::kAddRefusal});
}

} // namespace zorva
