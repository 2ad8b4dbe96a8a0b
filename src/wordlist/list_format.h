// The list's format, defined once: how bytes become lines, which lines carry a marker, the slots
// of a line, the slot count, which slots a draw reaches and so which words are in the list; and
// how a block line, a new list and the text as saved are written. Every reader and writer of the
// list asks this file; nothing else walks commas, reads markers or writes them.
#pragma once

#include <absl/container/flat_hash_set.h>
#include <array>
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

/// Reads a text line by line. CR LF, a lone LF and a lone CR each end a line; a line end at the
/// very end starts no further line. The only place where line ends are recognised.
class LineReader {
public:
    explicit LineReader(std::string_view text) : m_text(text) {}
    /// The next line, or nothing after the last one.
    std::optional<Line> next();

private:
    std::string_view m_text;
    std::size_t m_pos = 0;
};

/// Where the list starts in file bytes: after the byte-order marks and line ends that stand
/// before its first line (an editor's blank lines, a mark saved twice). Every reader skips them
/// and a rewrite drops them.
std::size_t listStart(std::string_view bytes);

/// How many lines an editor shows before the list's first line.
std::size_t linesBeforeList(std::string_view bytes);

/// What a rewrite keeps of these file bytes, less the CR LF it puts after the last line: the
/// list's lines (from listStart) joined by CR LF. Bytes already in that form are kept as they
/// are, unsplit. The word commands work on this text: a slot, bounded by two commas, never spans
/// a line end.
std::string joinedText(std::string bytes);

/// The joined text as the file holds it: one CR LF after the last line.
std::string savedText(std::string joined);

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

/// Appends a block line whose first slots hold the words (ten at most), after a CR LF unless
/// the text is empty: the marker, its comma, and ten slots each closed by a comma.
void appendBlockLine(std::string& text, std::int64_t blockNumber,
                     std::span<const std::string_view> words = {});

/// The joined text of a brand-new list: one block line, " 10", all its slots empty.
std::string newListText();

/// The most bytes a block line and its line end take beside its words.
inline constexpr std::size_t kBlockLineBytes = 2 + 1 + 11 + 1 + kSlotsPerLine;

/// The last line of a text that carries a marker, found from the end. When firstLineWhole is
/// false the text's first line may be cut (a window read from the end of a file) and is never
/// taken.
std::optional<std::string_view> lastMarkedLine(std::string_view text, bool firstLineWhole = true);

/// The slot count of a text (the joined text, or file bytes from listStart): the number of its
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
/// them. The only place where commas are walked.
class SlotReader {
public:
    explicit SlotReader(std::string_view line);
    /// The next slot, or nothing after the last one.
    std::optional<Slot> next();
    /// What follows the last comma (the whole line when it has none); known once next() has
    /// given nothing.
    std::string_view tail() const { return m_tail; }

private:
    std::string_view m_line;
    std::size_t m_comma; // the comma that opens the next slot (npos: none left)
    int m_number = 0;
    std::string_view m_tail;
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

/// True when the line has an empty slot: two commas side by side.
bool hasEmptySlot(std::string_view line);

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

/// Which slots of which lines the draw numbers 10 to slotCount + 9 reach, and how many numbers
/// reach each. Lines are named by where they start in the text the reach was worked out on.
class DrawReach {
public:
    DrawReach(std::string_view text, std::int32_t slotCount);
    /// With the text's own slot count (see slotCountOf).
    explicit DrawReach(std::string_view text);

    /// The slots (index 0..9) of the line that numbers of its own marker reach: those stay in
    /// reach whatever is added after them.
    std::bitset<kSlotsPerLine> byOwnMarker(std::size_t lineStart) const;
    /// How many numbers reach the slot (index 0..9) of the line.
    std::uint64_t numbersReaching(std::size_t lineStart, int slotIndex) const;
    /// The slots of the line that some number reaches, whether the line has them or not.
    std::bitset<kSlotsPerLine> reached(std::size_t lineStart) const;
    /// The slots of this line (which starts at lineStart) that some number reaches and that the
    /// line has.
    std::bitset<kSlotsPerLine> reachedSlots(const Line& line) const;
    /// True when every number reaches a line by its own marker, every decade whole, and no
    /// marker stands beyond them: a block line appended at the next ten changes the reach of no
    /// line before it (the lists the game writes).
    bool settled() const;

private:
    bool m_beyond = false;                    // a line's marker is a decade past the count
    absl::flat_hash_set<std::size_t> m_wholeDecades; // lines whose ten numbers all count, by start
    std::optional<std::size_t> m_partialLine; // the line of a last decade cut by the count
    std::bitset<kSlotsPerLine> m_partialSlots;
    std::optional<std::size_t> m_lastMarkedLine; // takes the numbers of every missing marker
    std::array<std::uint64_t, kSlotsPerLine> m_byMissingMarker{};
};

/// The words of the list: each non-blank slot that a draw reaches, in file order (a word that
/// stands in two such slots comes twice). The text is the joined text, or file bytes from
/// listStart; the reach, when given, is the text's own.
template <typename Visit>
void forEachListedWord(std::string_view text, const DrawReach& reach, Visit&& visit)
{
    LineReader reader(text);
    while (const auto line = reader.next()) {
        const auto reached = reach.reached(line->start);
        if (reached.none())
            continue;
        SlotReader lineSlots(line->text); // "slots" is a word of Qt's
        for (auto slot = lineSlots.next(); slot && slot->number <= kSlotsPerLine;
             slot = lineSlots.next()) {
            if (reached[static_cast<std::size_t>(slot->number - 1)] && !isBlank(slot->text))
                visit(slot->text);
        }
    }
}

template <typename Visit> void forEachListedWord(std::string_view text, Visit&& visit)
{
    forEachListedWord(text, DrawReach(text), visit);
}

/// The marker of a block line appended to this text: the next multiple of ten above every
/// line's marker, so that its own numbers reach it whatever comes after; 10 for a text without
/// one. Nothing when it would pass kLargestMarker.
std::optional<std::int64_t> nextBlockNumber(std::string_view text);

/// The bytes without a UTF-8 byte-order mark at their start.
std::string_view withoutByteOrderMark(std::string_view bytes);

/// Room for a word, a new block line and the final CR LF, so that a command never copies the
/// text to grow it.
inline constexpr std::size_t kTextRoom = 64;

} // namespace zorva
