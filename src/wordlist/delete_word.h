// Deleting a word: every slot of every marked line that holds it is emptied and kept, whether a
// draw reaches it or not; lines without a marker are never touched.
#pragma once

#include "wordlist/word_commands.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zorva {

/// The joined text with every slot of a marked line that holds the word emptied, or nothing
/// when no such slot holds it.
std::optional<std::string> withWordDeleted(std::string text, std::string_view word);

/// Deletes each word in turn from the joined text, in one pass however many they are: Taken
/// for a word that some slot held, Refused for the others (a word given twice is refused the
/// second time).
std::vector<WordFate> deleteWordsFrom(std::string& text, const WordBatch& words);

/// The "&Supprimer" command: asks for a word under the caption "Suppression" and deletes it.
CommandOutcome deleteWord(const Dictionary& dictionary, DisplayOperations& display);

/// The same command for these words, deleted in one rewrite. The batch is taken as the add takes
/// it, which uses it up (see addWords): the two commands share runWordCommand.
CommandOutcome deleteWords(const Dictionary& dictionary, DisplayOperations& display,
                           WordBatch words);

} // namespace zorva
