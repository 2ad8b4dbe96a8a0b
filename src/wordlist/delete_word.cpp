#include "wordlist/delete_word.h"

#include "display/messages.h"

namespace zorva {

namespace {

// Empties the first slot that holds the word; false when none does.
bool deleteFirst(std::string& text, std::string_view word)
{
    const auto at = findWordSlot(text, word);
    if (at == std::string_view::npos)
        return false;
    text.erase(at, word.size());
    return true;
}

std::vector<bool> withWordsDeleted(std::string& text, const std::vector<std::string>& words)
{
    std::vector<bool> deleted;
    deleted.reserve(words.size());
    for (const auto& word : words)
        deleted.push_back(deleteFirst(text, word));
    return deleted;
}

} // namespace

std::optional<std::string> withWordDeleted(std::string text, std::string_view word)
{
    if (!deleteFirst(text, word))
        return std::nullopt;
    return text;
}

CommandOutcome deleteWords(const Dictionary& dictionary, DisplayOperations& display,
                           std::size_t count)
{
    return runWordCommand(dictionary, display,
                          {messages::kDeleteCaption, withWordsDeleted,
                           messages::kDeleteRefusalTitle, messages::kDeleteRefusal},
                          count);
}

CommandOutcome deleteWord(const Dictionary& dictionary, DisplayOperations& display)
{
    return deleteWords(dictionary, display, 1);
}

} // namespace zorva
