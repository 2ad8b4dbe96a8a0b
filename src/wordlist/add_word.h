// Adding words: a word in the list (a draw reaches a slot that holds it), or given earlier, is
// refused; the others go into the first empty slots, in file order, that numbers of their line's
// own marker reach, then onto new block lines at the end. A new line never takes a word out of
// the list: when it would, the empty slots that a draw reaches are filled, and then the words
// left are refused, naming the line to mend.
#pragma once

#include "wordlist/word_commands.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zorva {

struct WordsAdded {
    std::string text;            ///< the bytes to save, when some word was taken
    std::vector<WordFate> fates; ///< for each word: taken, in the list already, or no room
    std::size_t lineToMend = 0;  ///< for LineToMend: the line a new line would empty (from 1)
};

/// The file bytes with each word added in turn by the add rule, in one walk over the list
/// however many words there are; block lines up to kLargestMarker. Words must be capitals A to Z.
WordsAdded withWordsAdded(std::string bytes, const WordBatch& words);

/// The "&Ajouter" command for these words, added in one rewrite; a missing file starts as
/// initialText, when given, and is created. Given fatesOut, the refusals are not told but handed
/// back there (see runWordCommand).
CommandOutcome addWords(const Dictionary& dictionary, DisplayOperations& display,
                        const WordBatch& words,
                        std::optional<std::string_view> initialText = std::nullopt,
                        CommandFates* fatesOut = nullptr);

/// The "&Ajouter" command: asks for a word under the caption "Ajout" and adds it.
CommandOutcome addWord(const Dictionary& dictionary, DisplayOperations& display);

} // namespace zorva
