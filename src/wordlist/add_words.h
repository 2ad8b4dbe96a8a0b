// Adding many words in one rewrite: the same file as adding them one after the other, in a few
// passes over the text whatever the number of words.
#pragma once

#include "wordlist/word_commands.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zorva {

struct WordsAdded {
    std::string text;            ///< the joined text with the words in
    std::vector<WordFate> fates; ///< for each word: taken, in the list already, or no room
};

/// The joined text with each word added in turn by the add rule (see addWordTo): a word in the
/// list (or given earlier) is refused; the others fill the empty slots in reach of their own
/// marker, in file order, then new block lines at the end, up to kLargestMarker. Words must be
/// capitals A to Z. Many words are added in one pass, which releases their index (see
/// withWordsAddedInOnePass).
WordsAdded withWordsAdded(std::string text, WordBatch& words);

/// The same in a few passes over the text whatever the number of words: what withWordsAdded
/// does for many words. Once the list is looked up, the words' index is released, so that the
/// text grows into the memory it held (see WordBatch::releaseIndex).
WordsAdded withWordsAddedInOnePass(std::string text, WordBatch& words);

/// The "&Ajouter" command for these words, added in one rewrite; a missing file starts as
/// initialText, when given, and is created. The batch is used up: its index is released once the
/// list is looked up.
CommandOutcome addWords(const Dictionary& dictionary, DisplayOperations& display, WordBatch words,
                        std::optional<std::string_view> initialText = std::nullopt);

} // namespace zorva
