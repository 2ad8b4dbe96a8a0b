// A plain list of words brought in from elsewhere: one word a line, UTF-8, French accents.
#pragma once

#include "display/display_operations.h"
#include "wordlist/word_batch.h"

#include <cstddef>
#include <istream>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

namespace zorva::cli {

/// What one line of a plain list of words gives.
struct ImportedLine {
    enum class Kind { Blank, Word, Refused };
    Kind kind = Kind::Blank;
    std::string_view text;   ///< the line, trimmed, as written (a view of the line given)
    std::string word;        ///< Word: the word in capitals A to Z (15 at most: never allocated)
    std::string_view reason; ///< Refused: why, in French
};

/// Trims the line (spaces, tabs, no-break spaces), folds French accents and ligatures to A to Z and
/// lower case to capitals, and refuses what then holds anything but letters or more than 15 of
/// them.
ImportedLine importLine(std::string_view line);

/// The word of a line that holds only letters a to z and A to Z, at most 15, in capitals; nothing
/// for any other line.
std::optional<std::string> plainWord(std::string_view line);

/// The most bytes an import reads: what goes beyond is no plain list of words (a device that
/// never ends, a file given by mistake), and is refused rather than read for ever.
inline constexpr std::size_t kMaxImportBytes = std::size_t{1} << 30;

/// A line longer than this holds no word of fifteen letters, whatever its spaces and accents: it
/// is told cut to that length.
inline constexpr std::size_t kMaxLineBytes = 4096;

/// What an import takes from its input.
struct ImportedWords {
    WordBatch words;      ///< each word once, in the order of the lines
    bool skipped = false; ///< some line was refused or repeated
};

/// Reads the lines of a file, or of `in` for "-", as the list's reader splits lines (after a
/// byte-order mark), and keeps their words; each line refused or repeated is told on err with its
/// number. Nothing, once told on err, when the input cannot be read or passes `limit` bytes.
std::optional<ImportedWords> importWords(const std::string& file, std::istream& in,
                                         std::ostream& err,
                                         std::size_t limit = kMaxImportBytes);

} // namespace zorva::cli
