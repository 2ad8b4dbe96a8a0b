// The list's format, defined once: how bytes become lines, which lines carry a marker, the slots
// of a line, the slot count, which slots a draw reaches and so which words are in the list; and
// how a block line, a new list and the text as saved are written. Every reader and writer of the
// list asks this file; nothing else walks commas, reads markers or writes them.
#pragma once

#include <array>
#include <bit>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zorva {

/// Slots on one block line that a draw can reach; a line may hold more, which no draw reaches.
inline constexpr int kSlotsPerLine = 10;

/// The largest marker a new block line may carry: the last multiple of ten that a 32-bit slot
/// count holds. An add that would need a larger one is refused.
inline constexpr std::int64_t kLargestMarker = 2'147'483'640;

/// One line of a text: its bytes without the line end, where it starts, and what ended it
/// ("\r\n", "\n", "\r", or nothing for a last line without one).
struct Line {
    std::string_view text;
    std::size_t start = 0;
    std::string_view end;
};

/// Finds the commas, CRs and LFs of a text one after the other, 64 bytes at a time. A list is
/// mostly short words: looked for a byte at a time, its separators are most of what reading a
/// large list costs.
class Separators {
public:
    /// Finds those at or after `from`.
    Separators(std::string_view text, std::size_t from);
    /// The next comma, CR or LF, or the text's size after the last one.
    std::size_t next()
    {
        while (m_found == 0) {
            if (m_block + kBlock >= m_text.size())
                return m_text.size();
            m_block += kBlock;
            m_found = foundIn(m_block);
        }
        const std::size_t at = m_block + static_cast<std::size_t>(std::countr_zero(m_found));
        m_found &= m_found - 1;
        return at;
    }

private:
    static constexpr std::size_t kBlock = 64;
    /// Bit i set when byte block + i is a separator.
    std::uint64_t foundIn(std::size_t block) const;

    std::string_view m_text;
    std::size_t m_block;   // where the bytes looked at last start, a multiple of kBlock
    std::uint64_t m_found; // bit i: byte m_block + i is a separator not given yet
};

/// Reads a text line by line. CR LF, a lone LF and a lone CR each end a line; a line end at the
/// very end starts no further line.
class LineReader {
public:
    explicit LineReader(std::string_view text) : m_text(text), m_separators(text, 0) {}
    /// The next line, or nothing after the last one.
    std::optional<Line> next();

private:
    std::string_view m_text;
    Separators m_separators;
    std::size_t m_pos = 0;
};

/// Where the line that starts at start ends: just after its line end (CR LF, a lone LF or a lone
/// CR, as LineReader reads them), or at the end of the text.
std::size_t lineEndFrom(std::string_view text, std::size_t start);

/// Where the line that ends at end (just after its line end, or at the end of the text) starts.
std::size_t lineStartBefore(std::string_view text, std::size_t end);

/// Where the list starts in file bytes: after the byte-order marks and line ends that stand
/// before its first line (an editor's blank lines, a mark saved twice). Every reader skips them
/// and a rewrite drops them.
std::size_t listStart(std::string_view bytes);

/// How many lines an editor shows before the list's first line.
std::size_t linesBeforeList(std::string_view bytes);

/// True when a line carries a marker: it starts with a space followed by a digit.
bool carriesMarker(std::string_view line);

/// The number of a line's marker as the slot count reads it: the digits after its leading
/// spaces, up to the first character that cannot continue them, when a comma follows somewhere;
/// 0 without a comma or a digit. Saturates at INT32_MAX.
std::int32_t markerNumber(std::string_view line);

/// The block number of a line whose marker is written as the program writes one (" 10", " 20":
/// a space, a multiple of ten without leading zeros, a comma), or 0.
std::int64_t blockNumberOf(std::string_view line);

/// The marker text of a block number: a space, then its digits (20 gives " 20").
std::string markerText(std::int64_t blockNumber);

/// Appends a block line as the file holds it, whose first slots hold the words (ten at most):
/// the marker, its comma, ten slots each closed by a comma, and CR LF.
void appendBlockLine(std::string& text, std::int64_t blockNumber,
                     std::span<const std::string_view> words = {});

/// The bytes of a brand-new list: one block line, " 10", all its slots empty.
std::string newListText();

/// The last line of a text that carries a marker, found from the end. When firstLineWhole is
/// false the text's first line may be cut (a window read from the end of a file) and is never
/// taken.
std::optional<std::string_view> lastMarkedLine(std::string_view text, bool firstLineWhole = true);

/// The slot count of a text (file bytes from listStart): the number of its
/// last line that carries a marker; lines after it without one are skipped. 0 when no line
/// carries one.
std::int32_t slotCountOf(std::string_view text);

/// One slot of a line: its number (1 for the text after the marker's comma), its text, and
/// where that text starts in the line.
struct Slot {
    int number = 0;
    std::string_view text;
    std::size_t start = 0;
};

/// Reads the slots of a line: slot k is the text between its k-th and (k+1)-th commas, counting
/// the comma after the marker as the first. Slots past the tenth are read too; no draw reaches
/// them.
class SlotReader {
public:
    explicit SlotReader(std::string_view line);
    /// The next slot, or nothing after the last one.
    std::optional<Slot> next();

private:
    std::string_view m_line;
    std::size_t m_comma; // the comma that opens the next slot (npos: none left)
    int m_number = 0;
};

/// Slot k (from 1) of a line. Empty when the line has too few commas.
std::string_view slotOf(std::string_view line, int k);

/// True for an empty slot or one holding spaces only.
inline bool isBlank(std::string_view slot)
{
    for (const char c : slot) {
        if (c != ' ')
            return false;
    }
    return true;
}

/// The line and slot that a drawn number reaches: the first line whose marker is the number's
/// text with its last digit turned to 0, and the slot of its last digit (0 meaning slot 10).
/// Numbers whose marker no line carries reach the last line that carries a marker.
struct SlotAddress {
    std::string wantedMarker;
    int slot = 0;
};

SlotAddress addressOf(std::int64_t slotNumber);

/// The line of a text that a drawn number reaches (see SlotAddress), or nothing when no line
/// carries a marker.
std::optional<std::string_view> lineReachedBy(std::string_view text, std::int64_t slotNumber);

/// A line of the list as the walk reads it, with what every reader and writer asks of it.
struct ListLine {
    std::string_view text;
    std::size_t start = 0;  ///< where it starts in the walked bytes
    std::size_t number = 0; ///< its number as an editor shows it (the file's first line is 1)
    /// d when its marker is " <10d>" as the program writes one, else 0.
    std::int64_t decade = 0;
    /// The first line with its marker: the one a draw finds. All ten of its slots are reached
    /// by numbers of its own marker once a block line is appended.
    bool firstOfDecade = false;
    /// The largest marker number so far (see markerNumber), this line's included.
    std::int64_t largestMarker = 0;
    int slotsHad = 0; ///< how many of slots 1 to 10 the line has (their closing comma)
    /// The texts of slots 1 to 10, at 0 to 9 ("slots" is a word of Qt's).
    std::array<std::string_view, kSlotsPerLine> slotText;
    /// What follows the tenth slot's comma: more slots, which no draw reaches, and a tail.
    std::string_view beyond;
    /// The slots that the draw number of the line's own marker reaches.
    std::bitset<kSlotsPerLine> ownReach;
    /// On the last marked line, how many numbers of missing markers reach each slot; elsewhere
    /// nothing.
    const std::array<std::uint64_t, kSlotsPerLine>* missing = nullptr;

    /// How many draw numbers reach slot k (0 to 9), the numbers of missing markers included.
    std::uint64_t numbers(std::size_t k) const
    {
        return (ownReach[k] ? 1U : 0U) + (missing != nullptr ? (*missing)[k] : 0U);
    }
    bool reached(std::size_t k) const { return numbers(k) > 0; }
    /// Where a slot's text (a view into this line) starts in the walked bytes.
    std::size_t placeOf(std::string_view slot) const
    {
        return start + static_cast<std::size_t>(slot.data() - text.data());
    }
    /// The slots past the tenth, in order: each is the text before the next comma.
    template <typename Visit> void forEachSlotBeyond(Visit&& visit) const
    {
        std::string_view rest = beyond;
        for (std::size_t comma = rest.find(','); comma != std::string_view::npos;
             comma = rest.find(',')) {
            visit(rest.substr(0, comma));
            rest.remove_prefix(comma + 1);
        }
    }
};

/// A change to walked bytes: `cut` bytes at `at` give way to `put`.
struct Edit {
    std::size_t at = 0;
    std::size_t cut = 0;
    std::string_view put;
};

/// Reads file bytes once, line by line from where the list starts, and yields each line with
/// its marker, its slots and the draw numbers that reach each one. The slot count comes first,
/// from the last line that carries a marker, found from the end; every line that carries a
/// decade's marker stands at or before that line, so when the walk reaches it the missing
/// markers are known and the numbers that go to it settled. The one place where a line is split
/// into slots and a draw's reach is worked out.
class ListWalk {
public:
    explicit ListWalk(std::string_view bytes);

    /// The next line (valid until the next call), or nothing after the last one.
    const ListLine* next();

    std::int32_t slotCount() const { return m_slotCount; }
    /// After the last line: the marker of a block line appended now, the next multiple of ten
    /// above every marker, so that its own numbers reach it whatever comes after; 10 for a list
    /// without one. Nothing when it would pass kLargestMarker.
    std::optional<std::int64_t> nextBlockNumber() const;
    /// After the last line: turns the walked bytes, in place, into the bytes to save. The list
    /// from its first line with each line ending in CR LF, the edits made (inside lines, none
    /// overlapping another), then `appended`.
    void rewrite(std::string& bytes, std::vector<Edit> edits, std::string_view appended = {}) const;

private:
    bool firstOfDecade(std::int64_t decade);

    std::string_view m_bytes;
    std::size_t m_begin; // where the list starts
    Separators m_separators;
    std::size_t m_pos;
    std::size_t m_number;
    std::size_t m_lastMarked = std::string_view::npos; // where the last marked line starts
    std::int32_t m_slotCount = 0;
    std::int64_t m_lastNumber; // the largest number a draw gives: slotCount + 9
    std::int64_t m_largestMarker = 0;
    std::vector<bool> m_decadesSeen; // by decade: a line with its marker was read
    // The decades below the last one a draw reaches, and that one, that have a line.
    std::int64_t m_wholeDecadesFound = 0;
    bool m_lastDecadeFound = false;
    // The slots of the last decade a draw reaches that its own numbers reach.
    std::bitset<kSlotsPerLine> m_lastDecadeReach;
    // The numbers of missing markers that reach each slot of the last marked line.
    std::array<std::uint64_t, kSlotsPerLine> m_missing{};
    std::vector<Edit> m_lineEndsToMend; // line ends that are not CR LF, in order
    ListLine m_line;                    // the line given last
};

/// The bytes without a UTF-8 byte-order mark at their start.
std::string_view withoutByteOrderMark(std::string_view bytes);

/// Room for a word, a new block line and the final CR LF, so that a command never copies the
/// text to grow it.
inline constexpr std::size_t kTextRoom = 64;

} // namespace zorva
