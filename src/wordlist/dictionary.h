// The dictionary file "dico.txt": its lines, its block lines and word slots, the slot count,
// and the one way the file is written back. Only this folder touches the file.
#pragma once

#include "wordlist/atomic_file.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zorva {

/// Name of the word list, kept beside the program.
inline constexpr std::string_view kDictionaryFileName = "dico.txt";

/// Slots on one block line.
inline constexpr int kSlotsPerLine = 10;

/// Splits file bytes into lines. CR LF, a lone LF and a lone CR each end a line; a line end at
/// the very end starts no further line; a UTF-8 byte-order mark at the start is skipped.
std::vector<std::string> splitLines(std::string_view bytes);

/// Joins lines for a rewrite: CR LF between two lines; empty lines before the first non-empty
/// one vanish. No line end follows the last line.
std::string joinLines(const std::vector<std::string>& lines);

/// What a rewrite keeps of these file bytes, less the CR LF it puts after the last line: the
/// lines joined by joinLines. Bytes already in that form (CR LF line ends only, one after the
/// last line, no byte-order mark, no empty line first) are kept as they are, unsplit. The word
/// commands work on this text: a slot, bounded by two commas, never spans a line end.
std::string joinedText(std::string bytes);

/// The text of a line before its first comma, or nothing when the line has no comma.
std::optional<std::string_view> markerOf(std::string_view line);

/// The whole number at the start of a text, after leading spaces; 0 when no digit comes first.
/// Saturates at INT32_MAX rather than overflowing.
std::int32_t leadingNumber(std::string_view text);

/// The marker text of a block number: a space, then its digits (20 gives " 20").
std::string markerText(std::int64_t blockNumber);

/// The slot count that a line gives as the file's last line: the number before its first comma.
std::int32_t slotCountOfLastLine(std::string_view line);

/// Slot k (1 to 10) of a line: the text between its k-th and (k+1)-th commas. Empty when the line
/// has too few commas.
std::string_view slotOf(std::string_view line, int k);

/// True for an empty slot or one holding spaces only.
bool isBlank(std::string_view slot);

/// The dictionary file at a fixed path. Every operation opens the file, reads or writes it and
/// closes it again; nothing of the list is kept between operations.
class Dictionary {
public:
    explicit Dictionary(std::filesystem::path path);

    /// The file beside a program: the directory of its executable, links resolved, + "dico.txt".
    static std::filesystem::path pathBeside(const std::filesystem::path& executable);

    const std::filesystem::path& path() const noexcept { return m_path; }

    /// The slot count: the number in the last line's marker, read from the end of the file only.
    /// 0 when the file has no line or cannot be read.
    std::int32_t slotCount() const;

    /// Calls visit for each line from the top until it returns false. False when the file cannot
    /// be opened or read.
    bool scan(const std::function<bool(std::string_view line)>& visit) const;

    /// The whole file as joined text (see joinedText), or nothing when it cannot be read.
    std::optional<std::string> readText() const;

    /// Writes joined text back with one CR LF after it, replacing the file whole.
    WriteResult rewrite(std::string text) const;

    /// How many times the file has been opened for reading by this object (for tests that bound
    /// the work of an operation).
    std::size_t readPasses() const noexcept { return m_readPasses; }

    /// Lets a test make one step of the next rewrites fail.
    void setFaultHook(FaultHook hook) { m_faultHook = std::move(hook); }

private:
    std::filesystem::path m_path;
    mutable std::size_t m_readPasses = 0;
    FaultHook m_faultHook;
};

} // namespace zorva
