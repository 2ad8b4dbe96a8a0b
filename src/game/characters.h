// Words are counted, masked and revealed by characters, not bytes: a hand-written accented
// letter is one character of the word, as the player sees it.
#pragma once

#include <string_view>
#include <vector>

namespace zorva {

/// Splits UTF-8 text into its characters; a byte that starts no valid sequence is one character.
std::vector<std::string_view> charactersOf(std::string_view text);

} // namespace zorva
