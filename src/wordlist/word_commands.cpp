#include "wordlist/word_commands.h"

#include "display/messages.h"

#include <algorithm>

namespace zorva {

bool isStorableWord(std::string_view word)
{
    return !word.empty() &&
           std::all_of(word.begin(), word.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

void tellFailure(const Dictionary& dictionary, DisplayOperations& display, UpdateResult result)
{
    if (result == UpdateResult::Unreadable)
        display.showMessage(messages::kGameTitle,
                            messages::unreadable(dictionary.location().read.string()),
                            MessageIcon::Critical);
    else if (result == UpdateResult::Unwritable)
        display.showMessage(messages::kGameTitle,
                            messages::unwritable(dictionary.location().write.string()),
                            MessageIcon::Critical);
    else if (result == UpdateResult::Busy)
        display.showMessage(messages::kGameTitle,
                            messages::busy(dictionary.location().write.string()),
                            MessageIcon::Critical);
    else if (result == UpdateResult::AccessNotKept)
        display.showMessage(messages::kGameTitle,
                            messages::accessNotKept(dictionary.location().write.string()),
                            MessageIcon::Critical);
}

WordBatch askWords(DisplayOperations& display, std::string_view caption, std::size_t count)
{
    WordBatch words;
    for (std::size_t i = 0; i < count; ++i) {
        const std::string word = display.askWord(caption);
        if (isStorableWord(word))
            words.push(word);
    }
    return words;
}

CommandOutcome runWordCommand(const Dictionary& dictionary, DisplayOperations& display,
                              const WordCommand& command, const WordBatch& words,
                              std::optional<std::string_view> initialText, std::size_t room,
                              std::vector<WordFate>* fatesOut)
{
    // The dialog is modal: the words are asked for before the lock is taken, and every box is
    // shown after it has been let go, so that no other copy of the game waits on a player.
    if (words.empty())
        return CommandOutcome::Cancelled;
    std::vector<WordFate> fates;
    const UpdateResult result = dictionary.update(
        [&](std::string& text) {
            fates = command.change(text, words);
            return std::find(fates.begin(), fates.end(), WordFate::Taken) != fates.end();
        },
        initialText, room);
    tellFailure(dictionary, display, result);
    switch (result) {
    case UpdateResult::Unreadable:
        return CommandOutcome::Unreadable;
    case UpdateResult::Unwritable:
    case UpdateResult::Busy:
    case UpdateResult::AccessNotKept:
        return CommandOutcome::Unwritable;
    case UpdateResult::Written:
    case UpdateResult::Unchanged:
        break;
    }
    const CommandOutcome outcome =
        result == UpdateResult::Written ? CommandOutcome::Changed : CommandOutcome::Refused;
    if (fatesOut != nullptr) {
        *fatesOut = std::move(fates);
        return outcome;
    }
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (fates[i] == WordFate::Refused)
            display.showMessage(command.refusalTitle,
                                messages::aboutWord(words[i], command.refusalReason),
                                MessageIcon::Information);
        else if (fates[i] == WordFate::NoRoom)
            display.showMessage(command.refusalTitle,
                                messages::aboutWord(words[i], messages::kListFull),
                                MessageIcon::Information);
        else if (fates[i] == WordFate::Repeated)
            display.showMessage(command.refusalTitle,
                                messages::aboutWord(words[i], messages::kGivenTwice),
                                MessageIcon::Information);
    }
    return outcome;
}

} // namespace zorva
