// Starting a game: drawing a word from the dictionary file and showing it masked.
#pragma once

#include "display/display_operations.h"
#include "game/game_state.h"
#include "game/random_source.h"
#include "wordlist/dictionary.h"

#include <cstdint>
#include <optional>
#include <string>

namespace zorva {

/// The text of the slot that a drawn number reaches in the list (see lineReachedBy). Nothing
/// when the file cannot be read.
std::optional<std::string> slotAt(const Dictionary& dictionary, std::int64_t slotNumber);

enum class NewGameOutcome { Started, NoWord, Unreadable };

/// Starts a game with a word drawn uniformly among the non-blank slots that the numbers 10 to
/// slotCount + 9 reach, the slot count being that of the bytes this draw reads: the list as it
/// is now, however it changed since the window last counted. When there is none, or the file
/// cannot be read, the player is told and no game starts.
NewGameOutcome newGame(GameState& game, DisplayOperations& display, const Dictionary& dictionary,
                       RandomSource& random);

} // namespace zorva
