// Starting a game: drawing a word from the dictionary file and showing it masked.
#pragma once

#include "game/game_state.h"
#include "game/random_source.h"
#include "display/display_operations.h"
#include "wordlist/dictionary.h"

#include <cstdint>
#include <optional>
#include <string>

namespace zorva {

/// The line and slot that a drawn number reaches: the first line whose marker is the number's
/// text with its last digit turned to 0, and the slot of its last digit (0 meaning slot 10).
struct SlotAddress {
    std::string wantedMarker;
    int slot = 0;
};

SlotAddress addressOf(std::int64_t slotNumber);

/// The text of the slot that a drawn number reaches; a number whose marker no line carries
/// reaches the last line. Nothing when the file cannot be read.
std::optional<std::string> slotAt(const Dictionary& dictionary, std::int64_t slotNumber);

enum class NewGameOutcome { Started, NoWord, Unreadable };

/// Starts a game with a word drawn uniformly among the non-blank slots that the numbers 10 to
/// slotCount + 9 reach. When there is none, or the file cannot be read, the player is told and
/// no game starts.
NewGameOutcome newGame(GameState& game, DisplayOperations& display, const Dictionary& dictionary,
                       std::int32_t slotCount, RandomSource& random);

} // namespace zorva
