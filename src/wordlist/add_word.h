// Adding a word: refused when it is in the list (a draw reaches a slot that holds it); else into
// the first empty slot, in file order, that numbers of its line's own marker reach, or on a new
// block line at the end.
#pragma once

#include "wordlist/word_commands.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace zorva {

/// Where the first empty slot of the line among open (index 0..9) starts, just after the comma
/// that opens it, or npos; its bit in open is cleared, so that the next call finds the next one.
std::size_t takeEmptySlot(std::string_view line, std::bitset<kSlotsPerLine>& open);

/// Appends a block line whose first slots hold the words (ten at most), after a CR LF unless
/// the text is empty.
void appendBlockLine(std::string& text, std::int64_t blockNumber,
                     std::span<const std::string_view> words);

/// Adds the word to the joined text in place: Taken, or Refused (in the list) or NoRoom with
/// the text untouched.
WordFate addWordTo(std::string& text, std::string_view word);

/// The joined text with the word added, or nothing when it was not.
std::optional<std::string> withWordAdded(std::string text, std::string_view word);

/// The "&Ajouter" command: asks for a word under the caption "Ajout" and adds it.
CommandOutcome addWord(const Dictionary& dictionary, DisplayOperations& display);

} // namespace zorva
