// The list's format, defined once: how bytes become lines, which lines carry a marker, the ten
// slots of a block line, the slot count and which slots a draw reaches. Every reader and writer
// of the list asks this file; nothing else walks commas or reads markers.
#pragma once

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zorva {

/// Slots on one block line.
inline constexpr int kSlotsPerLine = 10;

/// One line of a text: its bytes without the line end, where it starts, and what ended it
/// ("\r\n", "\n", "\r", or nothing for a last line without one).
struct Line {
    std::string_view text;
    std::size_t start = 0;
    std::string_view end;
};

/// Reads a text line by line. CR LF, a lone LF and a lone CR each end a line; a line end at the
/// very end starts no further line. The only place where line ends are recognised.
class LineReader {
public:
    explicit LineReader(std::string_view text);
    /// The next line, or nothing after the last one.
    std::optional<Line> next();

private:
    std::string_view m_text;
    std::size_t m_pos = 0;
    std::size_t m_nextCr; // the first CR at or after m_pos (npos: none left)
    std::size_t m_nextLf; // the first LF at or after m_pos
};

/// Splits file bytes into lines (see LineReader); a UTF-8 byte-order mark at the start is skipped.
std::vector<std::string> splitLines(std::string_view bytes);

/// Joins lines for a rewrite: CR LF between two lines; empty lines before the first non-empty
/// one vanish. No line end follows the last line.
std::string joinLines(const std::vector<std::string>& lines);

/// What a rewrite keeps of these file bytes, less the CR LF it puts after the last line: the
/// lines joined by joinLines. Bytes already in that form are kept as they are, unsplit. The word
/// commands work on this text: a slot, bounded by two commas, never spans a line end.
std::string joinedText(std::string bytes);

/// The text of a line before its first comma, or nothing when the line has no comma.
std::optional<std::string_view> markerOf(std::string_view line);

/// True when a line carries a marker: it starts with a space followed by a digit.
bool carriesMarker(std::string_view line);

/// The number of a marked line: the whole number before its first comma, 0 without a comma.
std::int32_t markerNumber(std::string_view line);

/// The whole number at the start of a text, after leading spaces; 0 when no digit comes first.
/// Saturates at INT32_MAX rather than overflowing.
std::int32_t leadingNumber(std::string_view text);

/// The marker text of a block number: a space, then its digits (20 gives " 20").
std::string markerText(std::int64_t blockNumber);

/// The slot count of a joined text: the number of the last line that carries a marker; lines
/// after it without one are skipped. 0 when no line carries one.
std::int32_t slotCountOf(std::string_view joinedText);

/// Slot k (1 to 10) of a line: the text between its k-th and (k+1)-th commas. Empty when the line
/// has too few commas.
std::string_view slotOf(std::string_view line, int k);

/// True for an empty slot or one holding spaces only.
bool isBlank(std::string_view slot);

/// The line and slot that a drawn number reaches: the first line whose marker is the number's
/// text with its last digit turned to 0, and the slot of its last digit (0 meaning slot 10).
/// Numbers whose marker no line carries reach the last line that carries a marker.
struct SlotAddress {
    std::string wantedMarker;
    int slot = 0;
};

SlotAddress addressOf(std::int64_t slotNumber);

/// The line of the joined text that a drawn number reaches (see SlotAddress), or nothing when no
/// line carries a marker.
std::optional<std::string_view> lineReachedBy(std::string_view joinedText, std::int64_t slotNumber);

/// How many of the draw numbers 10 to slotCount + 9 reach each slot of each line.
struct DrawReach {
    /// Where each line starts in the text, in file order.
    std::vector<std::size_t> lineStarts;
    /// Per line: the slots (index 0..9) that numbers of the line's own marker reach.
    std::vector<std::bitset<kSlotsPerLine>> byOwnMarker;
    /// The last line that carries a marker, which the numbers of every missing marker reach.
    std::optional<std::size_t> lastMarkedLine;
    /// How many such numbers reach each slot of that line.
    std::array<std::uint64_t, kSlotsPerLine> byMissingMarker{};

    std::uint64_t numbersReaching(std::size_t line, int slotIndex) const;
    /// The slots of a line that some number reaches, whether the line has them or not.
    std::bitset<kSlotsPerLine> reached(std::size_t line) const;
};

/// The reach of the draw numbers 10 to slotCount + 9 over the lines of a joined text.
DrawReach drawReach(std::string_view joinedText, std::int32_t slotCount);
/// The same with the text's own slot count (see slotCountOf).
DrawReach drawReach(std::string_view joinedText);

/// Slots (index 0..9 for slots 1..10) that some draw number from 10 to slotCount + 9 reaches,
/// one entry per line of the joined text, in file order. Only slots that the line has (bounded by
/// two commas) are set.
std::vector<std::bitset<kSlotsPerLine>> reachableSlots(std::string_view joinedText);

/// The bytes without a UTF-8 byte-order mark at their start.
std::string_view withoutByteOrderMark(std::string_view bytes);

/// Room for a word, a new block line and the final CR LF, so that a command never copies the
/// text to grow it.
inline constexpr std::size_t kTextRoom = 64;

} // namespace zorva
