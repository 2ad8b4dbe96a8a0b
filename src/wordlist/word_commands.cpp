#include "wordlist/word_commands.h"

#include "display/messages.h"

#include <algorithm>
#include <cstring>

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
    // The dialog is modal: the word is asked for before the lock is taken, and every box is shown
    // after it has been let go, so that no other copy of the game waits on a player.
    const std::string word = display.askWord(command.caption);
    if (!isStorableWord(word))
        return CommandOutcome::Cancelled;
    bool refused = false;
    const UpdateResult result = dictionary.update([&](std::string& text) {
        auto changed = command.change(std::move(text), word);
        if (!changed) {
            refused = true;
            return false;
        }
        text = std::move(*changed);
        return true;
    });
    switch (result) {
    case UpdateResult::Written:
        return CommandOutcome::Changed;
    case UpdateResult::Unreadable:
        display.showMessage(messages::kGameTitle,
                            messages::unreadable(dictionary.location().read.string()),
                            MessageIcon::Critical);
        return CommandOutcome::Unreadable;
    case UpdateResult::Unchanged:
        if (refused) {
            display.showMessage(command.refusalTitle,
                                messages::aboutWord(word, command.refusalReason),
                                MessageIcon::Information);
            return CommandOutcome::Refused;
        }
        return CommandOutcome::Changed;
    case UpdateResult::Unwritable:
        break;
    }
    display.showMessage(messages::kGameTitle,
                        messages::unwritable(dictionary.location().write.string()),
                        MessageIcon::Critical);
    return CommandOutcome::Unwritable;
}

} // namespace zorva
