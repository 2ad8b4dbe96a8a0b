// What the add and delete commands have in common: the word they accept, the dialog, the one
// locked update of the file, and how they end.
#pragma once

#include "display/display_operations.h"
#include "wordlist/dictionary.h"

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

/// Where the two bytes first stand together at or after from, or npos.
std::size_t findPair(std::string_view text, std::size_t from, char first, char second);

/// Where the word first stands whole in a slot of the text (between two commas), as the
/// position just after its comma; npos when no slot holds it.
std::size_t findWordSlot(std::string_view text, std::string_view word);

/// One word-list command: its dialog caption, its change to the joined text of the file for a
/// list of words in turn (for each word, whether it was taken or refused), and the box that
/// tells a refusal.
struct WordCommand {
    std::string_view caption;
    std::vector<bool> (*change)(std::string& text, const std::vector<std::string>& words);
    std::string_view refusalTitle;
    std::string_view refusalReason;
};

/// Tells the player, with the reading or the writing box, that an update could not read or
/// write the list; nothing for an update that went through.
void tellFailure(const Dictionary& dictionary, DisplayOperations& display, UpdateResult result);

/// Asks for count words (the window asks for one; the command line answers with each of its
/// words in turn), then runs one locked update of the file with the change for all of them, then
/// tells the player of each refused word, or of a failure. When the file does not exist and
/// initialText is given, it starts as that text and is created.
CommandOutcome runWordCommand(const Dictionary& dictionary, DisplayOperations& display,
                              const WordCommand& command, std::size_t count = 1,
                              std::optional<std::string_view> initialText = std::nullopt);

} // namespace zorva
