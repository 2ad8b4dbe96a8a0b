// Adding a word: into the first empty slot that a draw reaches, in file order, or on a new block
// line at the end.
#pragma once

#include "wordlist/word_commands.h"

#include <optional>
#include <string>
#include <string_view>

namespace zorva {

/// Where the first empty slot of a line that a draw reaches starts (just after the comma that
/// opens it), or npos; its bit in reachable is cleared, so that the next call finds the next one.
std::size_t takeEmptyReachableSlot(std::string_view line, std::bitset<kSlotsPerLine>& reachable);

/// The joined text with the word added, or nothing when a slot already holds it.
std::optional<std::string> withWordAdded(std::string text, std::string_view word);

/// Adds the word to the joined text in place; false, and the text untouched, when a slot already
/// holds it.
bool addWordTo(std::string& text, std::string_view word);

/// Where the first ",," at or after from starts, or npos.
std::size_t findEmptyPair(std::string_view text, std::size_t from = 0);

/// The marker number of the block line appended to this joined text: ten more than the largest
/// number of a line that carries a marker; 10 for a text without one.
std::int64_t nextBlockNumber(std::string_view text);

/// The "&Ajouter" command: asks for a word under the caption "Ajout" and adds it.
CommandOutcome addWord(const Dictionary& dictionary, DisplayOperations& display);

} // namespace zorva
