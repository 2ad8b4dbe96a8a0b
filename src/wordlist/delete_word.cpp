#include "wordlist/delete_word.h"

#include "display/messages.h"

namespace zorva {

std::optional<std::string> withWordDeleted(std::string text, std::string_view word)
{
    const auto at = findWordSlot(text, word);
    if (at == std::string_view::npos)
        return std::nullopt;
    text.erase(at, word.size());
    return text;
}

CommandOutcome deleteWord(const Dictionary& dictionary, DisplayOperations& display)
{
    return runWordCommand(dictionary, display,
                          {messages::kDeleteCaption, withWordDeleted, messages::kDeleteRefusalTitle,
                           messages::kDeleteRefusal});
}

} // namespace zorva
