#include "wordlist/word_commands.h"

#include "display/messages.h"

#include <algorithm>
#include <string.h>

namespace zorva {

bool isStorableWord(std::string_view word)
{
    return !word.empty() &&
           std::all_of(word.begin(), word.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

std::size_t findWordSlot(std::string_view text, std::string_view word)
{
    std::string key;
    key.reserve(word.size() + 2);
    key += ',';
    key += word;
    key += ',';
    // glibc's memmem skips through long texts far faster than a byte-by-byte search.
    const void* found = ::memmem(text.data(), text.size(), key.data(), key.size());
    if (!found)
        return std::string_view::npos;
    return static_cast<std::size_t>(static_cast<const char*>(found) - text.data()) + 1;
}

CommandOutcome runWordCommand(const Dictionary& dictionary, DisplayOperations& display,
                              const WordCommand& command)
{
    const std::string word = display.askWord(command.caption);
    if (!isStorableWord(word))
        return CommandOutcome::Cancelled;
    auto text = dictionary.readText();
    if (!text) {
        display.showMessage(messages::kGameTitle, messages::unreadable(dictionary.path().string()),
                            MessageIcon::Critical);
        return CommandOutcome::Unreadable;
    }
    auto changed = command.change(std::move(*text), word);
    if (!changed) {
        display.showMessage(command.refusalTitle, messages::aboutWord(word, command.refusalReason),
                            MessageIcon::Information);
        return CommandOutcome::Refused;
    }
    if (dictionary.rewrite(std::move(*changed)) != WriteResult::Written) {
        display.showMessage(messages::kGameTitle, messages::unwritable(dictionary.path().string()),
                            MessageIcon::Critical);
        return CommandOutcome::Unwritable;
    }
    return CommandOutcome::Changed;
}

} // namespace zorva
