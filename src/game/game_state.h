// The state of one game of the main window; it lives as long as the window and is never saved.
#pragma once

#include <cstddef>
#include <string>

namespace zorva {

struct GameState {
    std::string secretWord;     ///< the drawn slot's text, untrimmed; kept after the game ends
    std::size_t wordLength = 0; ///< characters of secretWord
    std::string maskedWord;     ///< " _" per character; character i's letter at index 2i - 1
    int missCount = 0;          ///< wrong guesses in this game, 0 to 9
    std::size_t foundCount = 0; ///< positions revealed in this game
};

} // namespace zorva
