#include "wordlist/delete_word.h"

#include "display/messages.h"

namespace zorva {

namespace {

// Empties, in place, every slot of a marked line that holds the word; false when none did. The
// text is searched for the word between two commas, which most lines do not hold.
bool deleteEverywhere(std::string& text, std::string_view word)
{
    bool deleted = false;
    for (std::size_t at = findWordSlot(text, word); at != std::string_view::npos;) {
        if (carriesMarker(std::string_view(text).substr(lineStartAt(text, at)))) {
            text.erase(at, word.size());
            deleted = true;
            at = findWordSlot(text, word, at);
        } else {
            at = findWordSlot(text, word, at + word.size());
        }
    }
    return deleted;
}

// The same for many words in one pass over the slots of the marked lines.
std::vector<bool> deleteInOnePass(std::string& text, const WordBatch& words)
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
    return deleted;
}

} // namespace

std::vector<WordFate> deleteWordsFrom(std::string& text, const WordBatch& words)
{
    // A few words are each looked for in the whole text; many, in one pass over its slots.
    constexpr std::size_t kOneByOne = 16;
    std::vector<bool> deleted(words.size());
    if (words.size() > kOneByOne) {
        deleted = deleteInOnePass(text, words);
    } else {
        for (std::size_t i = 0; i < words.size(); ++i) {
            if (words.firstOf(i) == i)
                deleted[i] = deleteEverywhere(text, words[i]);
        }
    }
    std::vector<WordFate> fates;
    fates.reserve(words.size());
    for (std::size_t i = 0; i < words.size(); ++i)
        fates.push_back(words.firstOf(i) == i && deleted[i] ? WordFate::Taken : WordFate::Refused);
    return fates;
}

std::optional<std::string> withWordDeleted(std::string text, std::string_view word)
{
    if (!deleteEverywhere(text, word))
        return std::nullopt;
    return text;
}

CommandOutcome deleteWords(const Dictionary& dictionary, DisplayOperations& display,
                           WordBatch words)
{
    const auto change = [](std::string& text, WordBatch& batch) {
        return deleteWordsFrom(text, batch);
    };
    return runWordCommand(
        dictionary, display,
        {messages::kDeleteCaption, change, messages::kDeleteRefusalTitle, messages::kDeleteRefusal},
        words);
}

CommandOutcome deleteWord(const Dictionary& dictionary, DisplayOperations& display)
{
    return deleteWords(dictionary, display, askWords(display, messages::kDeleteCaption, 1));
}

} // namespace zorva
