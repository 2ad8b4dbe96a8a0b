// What the add and delete commands have in common: the word they accept, the dialog, the one
// locked update of the file, and how they end.
#pragma once

#include "display/display_operations.h"
#include "wordlist/dictionary.h"
#include "wordlist/word_batch.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zorva {

/// How a word-list command ended.
enum class CommandOutcome {
    Cancelled,  ///< no word was given: nothing was read or written
    Changed,    ///< the file was written back with the change
    Refused,    ///< the word was already there (adding) or absent (deleting); file unchanged
    Unreadable, ///< the file could not be read; nothing was written
    Unwritable, ///< the new content could not be written; the file is as it was
};

/// A word the list can hold: one or more capitals A to Z and nothing else, so that no comma or
/// line end can ever reach the file through a word.
bool isStorableWord(std::string_view word);

/// What a command did with one of its words.
enum class WordFate : std::uint8_t {
    Taken,    ///< added, or deleted
    Refused,  ///< already in the list (adding) or in no slot (deleting)
    NoRoom,   ///< adding: no empty slot in reach, and a new block line would pass kLargestMarker
    Repeated, ///< deleting: given earlier in the same command, which deleted it
    /// adding: a new block line would take listed words of a hand-edited line out of reach, and
    /// no empty slot that a draw reaches is left
    LineToMend,
};

/// What a command did with each of its words, and for LineToMend the line to mend (from 1, as
/// an editor numbers the file's lines).
struct CommandFates {
    std::vector<WordFate> words;
    std::size_t lineToMend = 0;
};

/// One word-list command: its dialog caption, its change to the file's bytes for a list of words
/// in turn (what became of each word; the bytes to save in their place when one was taken), and
/// the box that tells a refusal.
struct WordCommand {
    std::string_view caption;
    CommandFates (*change)(std::string& bytes, const WordBatch& words);
    std::string_view refusalTitle;
    std::string_view refusalReason;
};

/// Why the list could not be read or written, in the player's words ("le disque est plein");
/// empty when the system told nothing that the player can act on.
std::string_view reasonOf(Cause cause);

/// What the player is told of an update that could not read or write the list, with its cause
/// when it is known; empty for an update that went through.
std::string failureText(const Dictionary& dictionary, UpdateResult result);

/// Tells the player, in a critical box, why an update could not read or write the list; nothing
/// for an update that went through.
void tellFailure(const Dictionary& dictionary, DisplayOperations& display, UpdateResult result);

/// Asks for count words under the caption (the window asks for one), and keeps those that the
/// list can hold.
WordBatch askWords(DisplayOperations& display, std::string_view caption, std::size_t count);

/// Runs one locked update of the file with the change for all the words, then tells the player
/// of each refused word, or of a failure. No word: nothing is read or written. When the file
/// does not exist and initialText is given, it starts as that text and is created. Given
/// fatesOut, a caller that tells the refusals in its own words gets what became of each word
/// there instead.
CommandOutcome runWordCommand(const Dictionary& dictionary, DisplayOperations& display,
                              const WordCommand& command, const WordBatch& words,
                              std::optional<std::string_view> initialText = std::nullopt,
                              CommandFates* fatesOut = nullptr);

} // namespace zorva
