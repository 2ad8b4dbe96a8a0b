// Adding many words in one rewrite: the same file as adding them one after the other, in one
// pass over the text instead of one per word.
#pragma once

#include "wordlist/word_commands.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zorva {

struct WordsAdded {
    std::string text;        ///< the joined text with the words in
    std::vector<bool> added; ///< for each word: added, or refused as already there
};

/// The joined text with each word added in turn by the add rule: a word already in a slot (or
/// given earlier) is refused; the others fill the first empty slots that a draw reaches, in file
/// order, then new block lines at the end. Words must be capitals A to Z.
WordsAdded withWordsAdded(std::string text, const std::vector<std::string>& words);

/// The same in one pass over the text whatever the number of words, with a lookup of every word
/// of the text: what withWordsAdded does for many words.
WordsAdded withWordsAddedInOnePass(std::string text, const std::vector<std::string>& words);

/// The "&Ajouter" command for count words, asked for in turn and added in one rewrite; a missing
/// file starts as initialText, when given, and is created.
CommandOutcome addWords(const Dictionary& dictionary, DisplayOperations& display, std::size_t count,
                        std::optional<std::string_view> initialText = std::nullopt);

} // namespace zorva
