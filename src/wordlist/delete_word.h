// Deleting words: every slot of every marked line that holds one is emptied and kept, whether a
// draw reaches it or not; lines without a marker are never touched.
#pragma once

#include "wordlist/word_commands.h"

#include <string>
#include <vector>

namespace zorva {

/// Deletes the words from the file bytes in one walk over the list, however many they are, and
/// puts the bytes to save in their place when one was deleted: Taken for a word that some slot
/// held, Refused for the others, Repeated for a word given earlier in the list.
std::vector<WordFate> deleteWordsFrom(std::string& bytes, const WordBatch& words);

/// The "&Supprimer" command for these words, deleted in one rewrite.
CommandOutcome deleteWords(const Dictionary& dictionary, DisplayOperations& display,
                           const WordBatch& words);

/// The "&Supprimer" command: asks for a word under the caption "Suppression" and deletes it.
CommandOutcome deleteWord(const Dictionary& dictionary, DisplayOperations& display);

} // namespace zorva
