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
                              std::optional<std::string_view> initialText)
{
    // The dialog is modal: the words are asked for before the lock is taken, and every box is
    // shown after it has been let go, so that no other copy of the game waits on a player.
    if (words.empty())
        return CommandOutcome::Cancelled;
    CommandFates fates;
    const UpdateResult result = dictionary.update(
        [&](std::string& text) {
            // The change reads and gives the text as saved; the writer adds the last CR LF.
            text = savedText(std::move(text));
            fates = command.change(text, words);
            text.resize(text.size() - 2);
            return std::find(fates.words.begin(), fates.words.end(), WordFate::Taken) !=
                   fates.words.end();
        },
        initialText);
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
    for (std::size_t i = 0; i < words.size(); ++i) {
        std::string reason;
        switch (fates.words[i]) {
        case WordFate::Taken:
            continue;
        case WordFate::Refused:
            reason = command.refusalReason;
            break;
        case WordFate::NoRoom:
            reason = messages::listFull(kLargestMarker);
            break;
        case WordFate::Repeated:
            reason = messages::kGivenTwice;
            break;
        case WordFate::LineToMend:
            reason = messages::lineToMend(fates.lineToMend);
            break;
        }
        display.showMessage(command.refusalTitle, messages::aboutWord(words[i], reason),
                            MessageIcon::Information);
    }
    return result == UpdateResult::Written ? CommandOutcome::Changed : CommandOutcome::Refused;
}

} // namespace zorva
