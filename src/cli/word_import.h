// A plain list of words brought in from elsewhere: one word a line, UTF-8, French accents.
#pragma once

#include <cstddef>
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

/// The most letters a word may hold.
inline constexpr std::size_t kMaxWordLetters = 15;

/// Trims the line (spaces, tabs, no-break spaces), folds French accents and ligatures to A to Z and
/// lower case to capitals, and refuses what then holds anything but letters or more than 15 of
/// them.
ImportedLine importLine(std::string_view line);

/// The word of a line that holds only letters a to z and A to Z, at most 15 (most lines of a
/// list): its capitals are written to `capitals` (room for 15) and their number returned. 0 for
/// any other line, which importLine reads. The same word as importLine's, without its costs.
std::size_t plainWord(std::string_view line, char* capitals);

} // namespace zorva::cli
