#include "wordlist/add_word.h"

#include "display/messages.h"
#include "wordlist/add_words.h"

namespace zorva {

std::size_t takeEmptySlot(std::string_view line, std::bitset<kSlotsPerLine>& open)
{
    SlotReader slots(line);
    for (auto slot = slots.next(); slot && slot->number <= kSlotsPerLine; slot = slots.next()) {
        const auto index = static_cast<std::size_t>(slot->number - 1);
        if (slot->text.empty() && open[index]) {
            open.reset(index);
            return slot->start;
        }
    }
    return std::string_view::npos;
}

void appendBlockLine(std::string& text, std::int64_t blockNumber,
                     std::span<const std::string_view> words)
{
    if (!text.empty())
        text += "\r\n";
    text += markerText(blockNumber);
    text += ',';
    for (std::size_t k = 0; k < static_cast<std::size_t>(kSlotsPerLine); ++k) {
        if (k < words.size())
            text += words[k];
        text += ',';
    }
}

WordFate addWordTo(std::string& text, std::string_view word)
{
    if (isListed(text, word))
        return WordFate::Refused;
    // Most lines are full: only those holding ",," are looked at closely, and the reach is
    // worked out only when there is one.
    std::optional<DrawReach> reach;
    for (std::size_t pair = findEmptyPair(text); pair != std::string::npos;) {
        if (!reach)
            reach.emplace(text);
        const std::size_t start = lineStartAt(text, pair);
        LineReader reader(std::string_view(text).substr(start));
        const std::string_view line = reader.next()->text;
        auto open = reach->byOwnMarker(start);
        if (const std::size_t at = takeEmptySlot(line, open); at != std::string_view::npos) {
            text.insert(start + at, word);
            return WordFate::Taken;
        }
        pair = findEmptyPair(text, start + line.size());
    }
    const auto block = nextBlockNumber(text);
    if (!block)
        return WordFate::NoRoom;
    appendBlockLine(text, *block, {&word, 1});
    return WordFate::Taken;
}

std::optional<std::string> withWordAdded(std::string text, std::string_view word)
{
    if (addWordTo(text, word) != WordFate::Taken)
        return std::nullopt;
    return text;
}

CommandOutcome addWord(const Dictionary& dictionary, DisplayOperations& display)
{
    return addWords(dictionary, display, askWords(display, messages::kAddCaption, 1));
}

} // namespace zorva
