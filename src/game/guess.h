// The rules of play: one guessed letter, and the end of a game.
#pragma once

#include "game/game_state.h"
#include "display/display_operations.h"

namespace zorva {

/// Guesses letter index (0 for "A" to 25 for "Z"): refused with a hint when no game is in
/// progress; otherwise the letter is used up and either revealed wherever it stands or drawn as
/// one more stroke. Ends the game, with its message box, when the word is complete, at the tenth
/// miss, or when no letter is left to try.
void guessLetter(GameState& game, int index, DisplayOperations& display);

} // namespace zorva
