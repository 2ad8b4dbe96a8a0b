// Deleting a word: its first slot in file order is emptied and kept.
#pragma once

#include "wordlist/word_commands.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zorva {

/// The joined text with the first slot holding the word emptied, or nothing when no slot
/// holds it.
std::optional<std::string> withWordDeleted(std::string text, std::string_view word);

/// The "&Supprimer" command: asks for a word under the caption "Suppression" and deletes it.
CommandOutcome deleteWord(const Dictionary& dictionary, DisplayOperations& display);

/// The same command for count words, asked for in turn, deleted in one rewrite.
CommandOutcome deleteWords(const Dictionary& dictionary, DisplayOperations& display,
                           std::size_t count);

} // namespace zorva
