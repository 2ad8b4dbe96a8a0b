// Words are counted, masked and revealed by characters, not bytes: a hand-written accented
// letter is one character of the word, as the player sees it. The one UTF-8 decoder of the
// program: the game, the window's text and the command line all split text here.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace zorva {

/// One character of UTF-8 text, as decodeAt finds it.
struct Utf8Character {
    char32_t codePoint = 0; ///< when valid
    std::size_t length = 1; ///< its bytes: 1 for a byte that starts no valid sequence
    bool valid = false;
};

/// The character at byte `at` (before the end): a valid sequence gives its code point and
/// length; anything else (malformed, overlong, cut short, a surrogate, past U+10FFFF) is that one
/// byte, not valid.
Utf8Character decodeAt(std::string_view text, std::size_t at);

/// Where the character that ends at byte `end` (where one ends, above 0) begins, as decodeAt
/// splits the text from its start.
std::size_t characterStartBefore(std::string_view text, std::size_t end);

/// Splits UTF-8 text into its characters; a byte that starts no valid sequence is one character.
std::vector<std::string_view> charactersOf(std::string_view text);

} // namespace zorva
