#include "wordlist/delete_word.h"

#include "display/messages.h"

#include <algorithm>

namespace zorva {

std::vector<WordFate> deleteWordsFrom(std::string& text, const WordBatch& words)
{
    // The text closes up in place: each kept part moves once towards the start, over the words
    // taken out before it, behind the place the reader has reached.
    std::vector<bool> deleted(words.size());
    std::size_t kept = 0;   // the new text before this is final
    std::size_t copied = 0; // the old text from here on is still to be kept
    const auto keepUntil = [&](std::size_t end) {
        if (kept != copied)
            std::copy(text.begin() + static_cast<std::ptrdiff_t>(copied),
                      text.begin() + static_cast<std::ptrdiff_t>(end),
                      text.begin() + static_cast<std::ptrdiff_t>(kept));
        kept += end - copied;
    };
    LineReader reader(text);
    while (const auto line = reader.next()) {
        if (!carriesMarker(line->text))
            continue;
        SlotReader slots(line->text);
        for (auto slot = slots.next(); slot; slot = slots.next()) {
            const auto first = slot->text.empty() ? std::nullopt : words.find(slot->text);
            if (!first)
                continue;
            deleted[*first] = true;
            const std::size_t at = line->start + slot->start;
            keepUntil(at);
            copied = at + slot->text.size();
        }
    }
    keepUntil(text.size());
    text.resize(kept);
    std::vector<WordFate> fates;
    fates.reserve(words.size());
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::size_t first = words.firstOf(i);
        fates.push_back(!deleted[first] ? WordFate::Refused
                        : first == i    ? WordFate::Taken
                                        : WordFate::Repeated);
    }
    return fates;
}

CommandOutcome deleteWords(const Dictionary& dictionary, DisplayOperations& display,
                           const WordBatch& words)
{
    return runWordCommand(
        dictionary, display,
        {messages::kDeleteCaption, deleteWordsFrom, messages::kDeleteRefusalTitle,
         messages::kDeleteRefusal},
        words);
}

CommandOutcome deleteWord(const Dictionary& dictionary, DisplayOperations& display)
{
    return deleteWords(dictionary, display, askWords(display, messages::kDeleteCaption, 1));
}

} // namespace zorva
