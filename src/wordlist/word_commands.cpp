/*
 * Runs a word command against the dictionary and tells the player about failures and refusals.
 * askWords gathers words through the display and keeps only storable ones. runWordCommand passes
 * them to the dictionary's update, whose callback applies the command and records each word's
 * fate. The update's result picks the outcome, and failure text comes from failureText and
 * reasonOf. Refusals are then shown word by word, unless the caller takes the fates.
 */
#include "wordlist/word_commands.h"

#include "display/messages.h"

#include <algorithm>

namespace zorva {

bool isStorableWord(std::string_view word)
{
    // Only a nonempty word made entirely of the ASCII capitals A to Z is storable: "CAT" is;
    // "Cat", "CAT-O" and "" are not.
    return !word.empty() &&
           std::all_of(word.begin(), word.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

std::string_view reasonOf(Cause cause)
{
    switch (cause) {
    case Cause::Missing:
        return messages::kBecauseMissing;
    case Cause::ReadForbidden:
        return messages::kBecauseReadForbidden;
    case Cause::Folder:
        return messages::kBecauseFolder;
    case Cause::NotAFile:
        return messages::kBecauseNotAFile;
    case Cause::FolderMissing:
        return messages::kBecauseFolderMissing;
    case Cause::FolderForbidden:
        return messages::kBecauseFolderForbidden;
    case Cause::DiskFull:
        return messages::kBecauseDiskFull;
    case Cause::ReadOnlyDisk:
        return messages::kBecauseReadOnlyDisk;
    case Cause::Busy:
        return messages::kBecauseBusy;
    // An unknown cause gives an empty reason.
    case Cause::Unknown:
        break;
    }
    return {};
}

std::string failureText(const Dictionary& dictionary, UpdateResult result)
{
    const std::string read = dictionary.location().read.string();
    const std::string write = dictionary.location().write.string();
    switch (result) {
    // A read failure names the read location; every other failure names the write location.
    case UpdateResult::Unreadable:
        return messages::unreadable(read, reasonOf(dictionary.lastCause()));
    case UpdateResult::Unwritable:
        return messages::unwritable(write, reasonOf(dictionary.lastCause()));
    case UpdateResult::Busy:
        return messages::busy(write);
    case UpdateResult::NotAllowed:
        return messages::notAllowed(write);
    case UpdateResult::NoLockService:
        return messages::noLockService(write);
    // Success gives empty text, for which tellFailure shows no box.
    case UpdateResult::Written:
    case UpdateResult::Unchanged:
        break;
    }
    return {};
}

void tellFailure(const Dictionary& dictionary, DisplayOperations& display, UpdateResult result)
{
    const std::string text = failureText(dictionary, result);
    if (!text.empty())
        display.showMessage(messages::kGameTitle, text, MessageIcon::Critical);
}

WordBatch askWords(DisplayOperations& display, std::string_view caption, std::size_t count)
{
    WordBatch words;
    for (std::size_t i = 0; i < count; ++i) {
        const std::string word = display.askWord(caption);
        // A word that is not storable is dropped silently, so the batch may end up with fewer than
        // count words, or none. A repeated word is kept, and push records it as a repeat.
        if (isStorableWord(word))
            words.push(word);
    }
    return words;
}

CommandOutcome runWordCommand(const Dictionary& dictionary, DisplayOperations& display,
                              const WordCommand& command, const WordBatch& words,
                              std::optional<std::string_view> initialText, CommandFates* fatesOut)
{
    // The dialog is modal: the words are asked for before the lock is taken, and every box is
    // shown after it has been let go, so that no other copy of the game waits on a player.
    if (words.empty())
        return CommandOutcome::Cancelled;
    CommandFates fates;
    const UpdateResult result = dictionary.update(
        [&](std::string& bytes) {
            fates = command.change(bytes, words);
            // The callback returns true when at least one word was Taken. fates keeps whatever the
            // latest call gave.
            return std::find(fates.words.begin(), fates.words.end(), WordFate::Taken) !=
                   fates.words.end();
        },
        initialText);
    tellFailure(dictionary, display, result);
    // Every failure returns here, before fates is read.
    switch (result) {
    case UpdateResult::Unreadable:
        return CommandOutcome::Unreadable;
    case UpdateResult::Unwritable:
    case UpdateResult::Busy:
    case UpdateResult::NotAllowed:
    case UpdateResult::NoLockService:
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
    // Relies on fates.words holding one fate for each word of the batch, in batch order. Each word
    // that was not taken gets its own information box.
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
    return outcome;
}

} // namespace zorva
