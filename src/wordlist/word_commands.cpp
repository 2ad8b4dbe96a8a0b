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
                              const WordCommand& command, std::size_t count,
                              std::optional<std::string_view> initialText)
{
    // The dialog is modal: the words are asked for before the lock is taken, and every box is
    // shown after it has been let go, so that no other copy of the game waits on a player.
    std::vector<std::string> words;
    for (std::size_t i = 0; i < count; ++i) {
        std::string word = display.askWord(command.caption);
        if (isStorableWord(word))
            words.push_back(std::move(word));
    }
    if (words.empty())
        return CommandOutcome::Cancelled;
    std::vector<bool> taken;
    const UpdateResult result = dictionary.update(
        [&](std::string& text) {
            taken = command.change(text, words);
            return std::find(taken.begin(), taken.end(), true) != taken.end();
        },
        initialText);
    switch (result) {
    case UpdateResult::Unreadable:
        display.showMessage(messages::kGameTitle,
                            messages::unreadable(dictionary.location().read.string()),
                            MessageIcon::Critical);
        return CommandOutcome::Unreadable;
    case UpdateResult::Unwritable:
        display.showMessage(messages::kGameTitle,
                            messages::unwritable(dictionary.location().write.string()),
                            MessageIcon::Critical);
        return CommandOutcome::Unwritable;
    case UpdateResult::Written:
    case UpdateResult::Unchanged:
        break;
    }
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (!taken[i])
            display.showMessage(command.refusalTitle,
                                messages::aboutWord(words[i], command.refusalReason),
                                MessageIcon::Information);
    }
    return result == UpdateResult::Written ? CommandOutcome::Changed : CommandOutcome::Refused;
}

} // namespace zorva
