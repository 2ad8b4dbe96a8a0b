// The list's format: lines, marked lines, slots, the slot count, which slots a draw reaches and
// which words are in the list.
#include "wordlist/list_format.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>

namespace zorva {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kCrLf = "\r\n";

bool isLineEnd(char c)
{
    return c == '\r' || c == '\n';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The text of a line before its first comma, or nothing when the line has no comma.
std::optional<std::string_view> markerOf(std::string_view line)
{
    const auto comma = line.find(',');
    if (comma == std::string_view::npos)
        return std::nullopt;
    return line.substr(0, comma);
}

// The largest number a draw gives: the draw runs from 10 to slotCount + 9.
std::int64_t lastDrawNumber(std::int32_t slotCount)
{
    return std::int64_t{slotCount} + 9;
}

int slotIndexOfNumber(std::int64_t number)
{
    const int units = static_cast<int>(number % 10);
    return units == 0 ? kSlotsPerLine - 1 : units - 1;
}

} // namespace

std::string_view withoutByteOrderMark(std::string_view bytes)
{
    if (bytes.starts_with(kByteOrderMark))
        bytes.remove_prefix(kByteOrderMark.size());
    return bytes;
}

namespace {

// Sixteen bytes compared at once, where the machine can (GCC's and Clang's vector types), and
// the same two eight-byte halves read as whole numbers.
using Bytes16 = char __attribute__((vector_size(16)));
using Halves16 = std::uint64_t __attribute__((vector_size(16)));

// Bit i set when byte i of the sixteen at `at` is a comma, a CR or an LF.
std::uint64_t separatorsIn16(const char* at)
{
    Bytes16 bytes;
    std::memcpy(&bytes, at, sizeof bytes);
    // Each byte 0xFF where it is a separator, 0 elsewhere.
    const auto halves =
        reinterpret_cast<Halves16>((bytes == ',') | (bytes == '\r') | (bytes == '\n'));
    std::uint64_t found = 0;
    for (int half = 0; half < 2; ++half) {
        std::uint64_t flags = halves[half] & 0x0101010101010101; // bit 8i for byte i
        if constexpr (std::endian::native == std::endian::big)
            flags = __builtin_bswap64(flags);
        // Bit 8i moved to bit i: the product adds each byte's flag into the top byte once.
        found |= (flags * 0x0102040810204080 >> 56) << (8 * half);
    }
    return found;
}

// Where a line's text ends, and how many bytes its line end has (0 for a last line without one).
struct LineEnd {
    std::size_t at = 0;
    std::size_t size = 0;
};

// Reads the line whose first separator is the separators' next, handing each comma on it to
// onComma, and tells where it ends. The only place where line ends are recognised going forward.
template <typename OnComma>
LineEnd readLine(std::string_view text, Separators& separators, OnComma&& onComma)
{
    std::size_t end = separators.next();
    for (; end < text.size() && text[end] == ','; end = separators.next())
        onComma(end);
    if (end == text.size())
        return {end, 0};
    if (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') {
        separators.next(); // the LF, which ends this line with its CR
        return {end, 2};
    }
    return {end, 1};
}

} // namespace

Separators::Separators(std::string_view text, std::size_t from)
    : m_text(text), m_block(from - from % kBlock),
      m_found(foundIn(m_block) >> (from % kBlock) << (from % kBlock))
{
}

std::uint64_t Separators::foundIn(std::size_t block) const
{
    std::uint64_t found = 0;
    if (block + kBlock <= m_text.size()) {
        for (std::size_t i = 0; i < kBlock; i += 16)
            found |= separatorsIn16(m_text.data() + block + i) << i;
        return found;
    }
    for (std::size_t i = block; i < m_text.size(); ++i) {
        if (m_text[i] == ',' || isLineEnd(m_text[i]))
            found |= std::uint64_t{1} << (i - block);
    }
    return found;
}

std::optional<Line> LineReader::next()
{
    if (m_pos >= m_text.size())
        return std::nullopt;
    const LineEnd end = readLine(m_text, m_separators, [](std::size_t) {});
    const Line line{m_text.substr(m_pos, end.at - m_pos), m_pos, m_text.substr(end.at, end.size)};
    m_pos = end.at + end.size;
    return line;
}

std::size_t lineEndFrom(std::string_view text, std::size_t start)
{
    Separators separators(text, start);
    std::size_t end = separators.next();
    while (end < text.size() && text[end] == ',')
        end = separators.next();
    if (end == text.size())
        return end;
    return text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? end + 2 : end + 1;
}

std::size_t lineStartBefore(std::string_view text, std::size_t end)
{
    // Past the line's own end first: a CR LF, or one CR or LF.
    if (end > 0 && text[end - 1] == '\n')
        --end;
    if (end > 0 && text[end - 1] == '\r')
        --end;
    while (end > 0 && !isLineEnd(text[end - 1]))
        --end;
    return end;
}

std::size_t listStart(std::string_view bytes)
{
    std::size_t at = 0;
    for (;;) {
        if (bytes.substr(at).starts_with(kByteOrderMark))
            at += kByteOrderMark.size();
        else if (at < bytes.size() && isLineEnd(bytes[at]))
            ++at;
        else
            return at;
    }
}

std::size_t linesBeforeList(std::string_view bytes)
{
    std::size_t lines = 0;
    LineReader reader(bytes.substr(0, listStart(bytes)));
    while (const auto line = reader.next())
        lines += line->end.empty() ? 0U : 1U;
    return lines;
}

bool carriesMarker(std::string_view line)
{
    return line.size() >= 2 && line[0] == ' ' && isDigit(line[1]);
}

namespace {

// What a marker's text says, read in one look at each character.
struct MarkerValue {
    std::int32_t number = 0; // as the slot count reads it (see markerNumber)
    std::int64_t block = 0;  // its block number, when written as the program writes one, or 0
};

MarkerValue valueOfMarker(std::string_view marker)
{
    std::size_t i = 0;
    while (i < marker.size() && marker[i] == ' ')
        ++i;
    const std::size_t firstDigit = i;
    // Digits past this size change no block number and no slot count: they are not added.
    constexpr std::int64_t kLarge = 1'000'000'000'000;
    std::int64_t value = 0;
    for (; i < marker.size() && isDigit(marker[i]); ++i) {
        if (value < kLarge)
            value = value * 10 + (marker[i] - '0');
    }
    MarkerValue read;
    read.number = static_cast<std::int32_t>(std::min<std::int64_t>(value, INT32_MAX));
    // A block number: one space, then digits only, the first no 0 and the last a 0; past
    // twelve characters no marker can be one the draw writes.
    if (firstDigit == 1 && i == marker.size() && marker.size() >= 3 && marker.size() <= 12 &&
        marker[1] != '0' && marker.back() == '0')
        read.block = value;
    return read;
}

} // namespace

std::int32_t markerNumber(std::string_view line)
{
    const auto marker = markerOf(line);
    return marker ? valueOfMarker(*marker).number : 0;
}

std::int64_t blockNumberOf(std::string_view line)
{
    const auto marker = markerOf(line);
    return marker ? valueOfMarker(*marker).block : 0;
}

std::string markerText(std::int64_t blockNumber)
{
    std::string text(1, ' ');
    text += std::to_string(blockNumber);
    return text;
}

void appendBlockLine(std::string& text, std::int64_t blockNumber,
                     std::span<const std::string_view> words)
{
    text += markerText(blockNumber);
    text += ',';
    for (std::size_t k = 0; k < static_cast<std::size_t>(kSlotsPerLine); ++k) {
        if (k < words.size())
            text += words[k];
        text += ',';
    }
    text += kCrLf;
}

std::string newListText()
{
    std::string text;
    appendBlockLine(text, 10);
    return text;
}

std::optional<std::string_view> lastMarkedLine(std::string_view text, bool firstLineWhole)
{
    // Lines from the end: the same lines as LineReader's (a CR LF is one line end, and a line end
    // at the very end starts no line that could carry a marker).
    std::size_t end = text.size();
    for (;;) {
        std::size_t start = end;
        while (start > 0 && !isLineEnd(text[start - 1]))
            --start;
        if (start == 0 && !firstLineWhole)
            return std::nullopt;
        const std::string_view line = text.substr(start, end - start);
        if (carriesMarker(line))
            return line;
        if (start == 0)
            return std::nullopt;
        end = start - 1;
        if (text[end] == '\n' && end > 0 && text[end - 1] == '\r')
            --end;
    }
}

std::int32_t slotCountOf(std::string_view text)
{
    const auto line = lastMarkedLine(text);
    return line ? markerNumber(*line) : 0;
}

SlotReader::SlotReader(std::string_view line) : m_line(line), m_comma(line.find(',')) {}

std::optional<Slot> SlotReader::next()
{
    if (m_comma == std::string_view::npos)
        return std::nullopt;
    const std::size_t start = m_comma + 1;
    const auto comma =
        std::find(m_line.begin() + static_cast<std::ptrdiff_t>(start), m_line.end(), ',');
    const std::size_t end = comma == m_line.end()
                                ? std::string_view::npos
                                : static_cast<std::size_t>(comma - m_line.begin());
    m_comma = end;
    if (end == std::string_view::npos)
        return std::nullopt;
    return Slot{++m_number, m_line.substr(start, end - start), start};
}

std::string_view slotOf(std::string_view line, int k)
{
    SlotReader reader(line);
    for (auto slot = reader.next(); slot; slot = reader.next()) {
        if (slot->number == k)
            return slot->text;
    }
    return {};
}

SlotAddress addressOf(std::int64_t slotNumber)
{
    std::string text = markerText(slotNumber);
    text.back() = '0';
    return {std::move(text), slotIndexOfNumber(slotNumber) + 1};
}

namespace {

// Where the first line whose marker is this text starts, or npos. The marker and its comma are
// looked for as a whole, which only a marker holds in a list of words.
std::size_t firstLineWithMarker(std::string_view text, std::string_view marker)
{
    const std::string wanted = std::string(marker) + ',';
    for (std::size_t at = text.find(wanted); at != std::string_view::npos;
         at = text.find(wanted, at + 1)) {
        if (at == 0 || isLineEnd(text[at - 1]))
            return at;
    }
    return std::string_view::npos;
}

} // namespace

std::optional<std::string_view> lineReachedBy(std::string_view text, std::int64_t slotNumber)
{
    const std::size_t at = firstLineWithMarker(text, addressOf(slotNumber).wantedMarker);
    if (at != std::string_view::npos) {
        LineReader reader(text.substr(at));
        return reader.next()->text;
    }
    return lastMarkedLine(text);
}

namespace {

// The largest decade a draw number can have: the slot count holds at most INT32_MAX.
constexpr std::int64_t kLastDecade = (std::int64_t{INT32_MAX} + 9) / 10;

// The last digit of the numbers that reach slot k (0 to 9).
std::int64_t unitsOfSlot(std::size_t k)
{
    return static_cast<std::int64_t>((k + 1) % 10);
}

} // namespace

ListWalk::ListWalk(std::string_view bytes)
    : m_bytes(bytes), m_begin(listStart(bytes)), m_separators(bytes, m_begin), m_pos(m_begin),
      m_number(linesBeforeList(bytes) + 1)
{
    if (const auto last = lastMarkedLine(bytes.substr(m_begin))) {
        m_lastMarked = static_cast<std::size_t>(last->data() - bytes.data());
        m_slotCount = markerNumber(*last);
    }
    m_lastNumber = lastDrawNumber(m_slotCount);
    // The last decade a draw reaches goes up to the last number's units; slot 10, whose numbers
    // end in 0, always.
    for (std::size_t k = 0; k < static_cast<std::size_t>(kSlotsPerLine); ++k)
        m_lastDecadeReach[k] = unitsOfSlot(k) <= m_lastNumber % 10;
}

bool ListWalk::firstOfDecade(std::int64_t decade)
{
    const auto at = static_cast<std::size_t>(decade);
    if (at >= m_decadesSeen.size())
        m_decadesSeen.resize(std::max(at + 1, 2 * m_decadesSeen.size()));
    if (m_decadesSeen[at])
        return false;
    m_decadesSeen[at] = true;
    const std::int64_t lastDecade = m_lastNumber / 10;
    if (decade < lastDecade)
        ++m_wholeDecadesFound;
    else if (decade == lastDecade)
        m_lastDecadeFound = true;
    return true;
}

const ListLine* ListWalk::next()
{
    if (m_pos >= m_bytes.size())
        return nullptr;
    ListLine& line = m_line;
    line.number = m_number++;
    line.decade = 0;
    line.firstOfDecade = false;
    line.beyond = {};
    // The line's first commas: the one that ends the marker, then those that close slots 1 to 10.
    std::array<std::size_t, kSlotsPerLine + 1> commas; // the first `found` are set
    std::size_t found = 0;
    const LineEnd lineEnd = readLine(m_bytes, m_separators, [&](std::size_t comma) {
        if (found < commas.size())
            commas[found++] = comma;
    });
    const std::size_t start = m_pos;
    const std::size_t end = lineEnd.at;
    line.text = m_bytes.substr(start, end - start);
    line.start = start;
    line.slotsHad = found == 0 ? 0 : static_cast<int>(found - 1);
    for (std::size_t k = 0; k + 1 < found; ++k)
        line.slotText[k] = m_bytes.substr(commas[k] + 1, commas[k + 1] - commas[k] - 1);
    if (found == commas.size())
        line.beyond = m_bytes.substr(commas.back() + 1, end - commas.back() - 1);
    m_pos = end + lineEnd.size;
    if (lineEnd.size != kCrLf.size())
        m_lineEndsToMend.push_back({end, lineEnd.size, kCrLf});

    if (found > 0 && carriesMarker(line.text)) {
        const std::string_view marker = m_bytes.substr(start, commas[0] - start);
        const MarkerValue value = valueOfMarker(marker);
        m_largestMarker = std::max<std::int64_t>(m_largestMarker, value.number);
        line.decade = value.block / 10;
        // Past the last decade a draw can have, a marker is never found.
        line.firstOfDecade =
            line.decade > 0 && line.decade <= kLastDecade && firstOfDecade(line.decade);
    }
    line.largestMarker = m_largestMarker;

    // What the numbers of its own marker reach: every slot below the last decade a draw
    // reaches, and in that one the slots up to the last number.
    std::bitset<kSlotsPerLine> reach;
    if (line.firstOfDecade && line.decade < m_lastNumber / 10)
        reach.set();
    else if (line.firstOfDecade && line.decade == m_lastNumber / 10)
        reach = m_lastDecadeReach;
    // Only the slots the line has.
    line.ownReach = reach & std::bitset<kSlotsPerLine>((1U << line.slotsHad) - 1);
    line.missing = nullptr;
    if (line.start == m_lastMarked) {
        // Every line with a decade's marker stands at or before the last marked line, so they
        // have all been read by now; the numbers of the markers that none carries reach it.
        const std::int64_t lastDecade = m_lastNumber / 10;
        const std::int64_t wholeMissing = lastDecade - 1 - m_wholeDecadesFound;
        for (std::size_t k = 0; k < static_cast<std::size_t>(line.slotsHad) && lastDecade > 0;
             ++k) {
            const bool lastMissing = !m_lastDecadeFound && m_lastDecadeReach[k];
            m_missing[k] = static_cast<std::uint64_t>(wholeMissing + (lastMissing ? 1 : 0));
        }
        line.missing = &m_missing;
    }
    return &line;
}

std::optional<std::int64_t> ListWalk::nextBlockNumber() const
{
    const std::int64_t next = m_largestMarker / 10 * 10 + 10;
    if (next > kLargestMarker)
        return std::nullopt;
    return next;
}

void ListWalk::rewrite(std::string& bytes, std::vector<Edit> edits, std::string_view appended) const
{
    edits.insert(edits.end(), m_lineEndsToMend.begin(), m_lineEndsToMend.end());
    edits.push_back({0, m_begin, {}});
    std::sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) { return a.at < b.at; });
    // The edits that shorten the text first, front to back: each part moves once towards the
    // start. The others then grow it back to front, each part moving once towards the end.
    std::vector<Edit> growing;
    std::size_t kept = 0;   // the new text before this is final
    std::size_t copied = 0; // the old text from here on is still to be kept
    for (const Edit& edit : edits) {
        if (edit.cut == 0 && edit.put.empty())
            continue;
        if (edit.put.size() >= edit.cut) {
            growing.push_back({edit.at - (copied - kept), edit.cut, edit.put});
            continue;
        }
        std::memmove(bytes.data() + kept, bytes.data() + copied, edit.at - copied);
        kept += edit.at - copied;
        std::copy(edit.put.begin(), edit.put.end(),
                  bytes.begin() + static_cast<std::ptrdiff_t>(kept));
        kept += edit.put.size();
        copied = edit.at + edit.cut;
    }
    bytes.erase(kept, copied - kept);
    std::size_t end = bytes.size(); // the old text before this is still to be moved
    std::size_t grown = appended.size();
    for (const Edit& edit : growing)
        grown += edit.put.size() - edit.cut;
    bytes.resize(bytes.size() + grown);
    std::size_t to = bytes.size() - appended.size(); // the new text from here on is in place
    std::copy(appended.begin(), appended.end(), bytes.begin() + static_cast<std::ptrdiff_t>(to));
    for (auto edit = growing.rbegin(); edit != growing.rend(); ++edit) {
        const std::size_t rest = end - (edit->at + edit->cut);
        to -= rest;
        std::memmove(bytes.data() + to, bytes.data() + edit->at + edit->cut, rest);
        to -= edit->put.size();
        std::copy(edit->put.begin(), edit->put.end(),
                  bytes.begin() + static_cast<std::ptrdiff_t>(to));
        end = edit->at;
    }
}

} // namespace zorva
