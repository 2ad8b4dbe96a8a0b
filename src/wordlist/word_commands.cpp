#include "wordlist/word_commands.h"

#include "wordlist/file_messages.h"

#include <algorithm>

namespace zorva {

bool isStorableWord(std::string_view word)
{
    return !word.empty() &&
           std::all_of(word.begin(), word.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

CommandOutcome runWordCommand(const Dictionary& dictionary, DisplayOperations& display,
                              const WordCommand& command)
{
    const std::string word = display.askWord(command.caption);
    if (!isStorableWord(word))
        return CommandOutcome::Cancelled;
    auto lines = dictionary.readLines();
    if (!lines) {
        display.showMessage(kGameTitle, unreadableMessage(dictionary.path()),
                            MessageIcon::Critical);
        return CommandOutcome::Unreadable;
    }
    auto changed = command.change(std::move(*lines), word);
    if (!changed) {
        display.showMessage(command.refusalTitle,
                            "Mot : " + word + "\n\n" + std::string(command.refusalReason) + "\n",
                            MessageIcon::Information);
        return CommandOutcome::Refused;
    }
    if (dictionary.rewrite(*changed) != WriteResult::Written) {
        display.showMessage(kGameTitle, unwritableMessage(dictionary.path()),
                            MessageIcon::Critical);
        return CommandOutcome::Unwritable;
    }
    return CommandOutcome::Changed;
}

} // namespace zorva
