// What a word typed on the command line, or a line of an imported file, becomes in the list: one
// folding for --add, --delete and --import alike.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zorva::cli {

/// What one word or line gives.
struct FoldedWord {
    enum class Kind { Blank, Word, Refused };
    Kind kind = Kind::Blank;
    std::string_view text; ///< trimmed, as written (a view of what was given), cut when too long
    bool cut = false;      ///< Refused: text is the first kMaxWordBytes bytes of more
    std::string word;      ///< Word: capitals A to Z (15 at most: never allocated)
    bool joined = false;   ///< Word: a hyphen or an apostrophe between two letters was dropped
    std::string reason;    ///< Refused: the rule broken, in French
};

/// A text longer than this, once trimmed, holds no word of fifteen letters, whatever its accents:
/// it is refused as too long without being read, and shown cut to that length.
inline constexpr std::size_t kMaxWordBytes = 4096;

/// Trims spaces, tabs and no-break spaces (U+00A0, U+202F) around the text; drops soft hyphens
/// (U+00AD) wherever they stand; folds French accents (precomposed or combining) and the
/// ligatures œ and æ to A to Z, lower case to capitals; drops a hyphen (-, U+2010, U+2011) or an
/// apostrophe (' or ’) that stands between two letters. Refuses, naming the rule broken, any
/// other character (by its code point when it cannot be seen; a NUL as "octet nul"), or more
/// than 15 letters.
FoldedWord foldWord(std::string_view given);

} // namespace zorva::cli
