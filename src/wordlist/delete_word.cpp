#include "wordlist/delete_word.h"

#include "display/messages.h"

namespace zorva {

std::vector<WordFate> deleteWordsFrom(std::string& text, const WordBatch& words)
{
    std::vector<bool> deleted(words.size());
    std::string out;
    std::size_t copied = 0; // the text before this position is in out already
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
            if (out.empty())
                out.reserve(text.size());
            const std::size_t at = line->start + slot->start;
            out.append(text, copied, at - copied);
            copied = at + slot->text.size();
        }
    }
    if (copied > 0) {
        out.append(text, copied);
        text = std::move(out);
    }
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
