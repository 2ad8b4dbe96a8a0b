// A plain list of words brought in from elsewhere: one word a line, UTF-8, French accents.
#pragma once

#include "wordlist/word_batch.h"
#include "wordlist/word_commands.h"

#include <cstddef>
#include <cstdint>
#include <istream>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace zorva::cli {

/// The most bytes an import reads: what goes beyond is no plain list of words (a device that
/// never ends, a file given by mistake), and is refused rather than read for ever.
inline constexpr std::size_t kMaxImportBytes = std::size_t{1} << 30;

/// Reads the whole of a file, or of `in` for "-", at most `limit` bytes. Nothing, once told on
/// err, when the input cannot be read, passes the limit or is not UTF-8.
std::optional<std::string> readImport(const std::string& file, std::istream& in, std::ostream& err,
                                      std::size_t limit = kMaxImportBytes);

/// What bytes that are not UTF-8 seem to be written in: "UTF-16" for a UTF-16 byte-order mark or
/// a zero byte at every other place, "Latin-1" for any byte that UTF-8 does not allow; nothing
/// for UTF-8 (where a zero byte is a fault of its line).
std::optional<std::string_view> foreignEncoding(std::string_view bytes);

/// The words an import takes from the lines of its text.
struct ImportedWords {
    WordBatch words;                 ///< each word once, in the order of the lines
    std::vector<std::uint32_t> line; ///< the number of the line each word comes from
};

/// Splits the text (the input after a byte-order mark) into lines as the list's reader does, and
/// folds each one (see foldWord).
ImportedWords wordsOfLines(std::string_view text);

/// What became of the lines of an import that were not blank.
struct ImportTally {
    std::size_t added = 0;   ///< a word added
    std::size_t already = 0; ///< a word the list holds already, or an earlier line gave
    std::size_t toMend = 0;  ///< a word refused, or that found no room: the only faults
};

/// Tells on err, in line order, each line whose word was not added and why (to mend: refused,
/// no room; already there: in the list, or given earlier) and each word taken that lost a
/// hyphen or an apostrophe, then the summary; fates tells what the add made of each word.
ImportTally tellImport(std::string_view text, const ImportedWords& imported,
                       const CommandFates& fates, std::ostream& err);

/// The closing line of an import, in French.
std::string importSummary(const ImportTally& tally);

} // namespace zorva::cli
