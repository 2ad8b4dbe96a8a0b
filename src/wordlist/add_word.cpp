#include "wordlist/add_word.h"

#include "display/messages.h"
#include "wordlist/add_words.h"

#include <algorithm>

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
    // The line is measured first and written in place: an import appends many.
    const std::string marker = markerText(blockNumber);
    const std::string_view lineEnd = text.empty() ? "" : "\r\n";
    std::size_t length =
        lineEnd.size() + marker.size() + 1 + static_cast<std::size_t>(kSlotsPerLine);
    for (std::size_t k = 0; k < words.size() && k < static_cast<std::size_t>(kSlotsPerLine); ++k)
        length += words[k].size();
    const std::size_t at = text.size();
    text.resize(at + length);
    char* out = std::copy(lineEnd.begin(), lineEnd.end(), text.data() + at);
    out = std::copy(marker.begin(), marker.end(), out);
    *out++ = ',';
    for (std::size_t k = 0; k < static_cast<std::size_t>(kSlotsPerLine); ++k) {
        if (k < words.size())
            out = std::copy(words[k].begin(), words[k].end(), out);
        *out++ = ',';
    }
}

WordFate addWordTo(std::string& text, std::string_view word)
{
    if (isListed(text, word))
        return WordFate::Refused;
    // Most lines are full: only those holding ",," are looked at closely. The first few are
    // each asked their own reach, which looks only at the text before them; past those, the
    // reach of every line is worked out at once, so that the cost stays linear.
    constexpr int kLinesAskedAlone = 8;
    const std::int32_t slotCount = slotCountOf(text);
    std::optional<DrawReach> reach;
    int asked = 0;
    for (std::size_t pair = findEmptyPair(text); pair != std::string::npos;) {
        const std::size_t start = lineStartAt(text, pair);
        if (!reach && ++asked > kLinesAskedAlone)
            reach.emplace(text, slotCount);
        auto open = reach ? reach->byOwnMarker(start) : ownReach(text, start, slotCount);
        LineReader reader(std::string_view(text).substr(start));
        const std::string_view line = reader.next()->text;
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
