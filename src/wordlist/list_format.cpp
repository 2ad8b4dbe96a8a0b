// The list's format: lines, marked lines, slots, the slot count, which slots a draw reaches and
// which words are in the list.
#include "wordlist/list_format.h"

#include <absl/container/flat_hash_set.h>
#include <algorithm>
#include <climits>

namespace zorva {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kCrLf = "\r\n";

bool isLineEnd(char c)
{
    return c == '\r' || c == '\n';
}

// The text of a line before its first comma, or nothing when the line has no comma.
std::optional<std::string_view> markerOf(std::string_view line)
{
    const auto comma = line.find(',');
    if (comma == std::string_view::npos)
        return std::nullopt;
    return line.substr(0, comma);
}

// The whole number at the start of a text, after leading spaces; 0 when no digit comes first.
// Saturates at `most`.
std::int64_t leadingNumber(std::string_view text, std::int64_t most)
{
    const std::size_t digits = std::min(text.find_first_not_of(' '), text.size());
    std::int64_t value = 0;
    for (std::size_t i = digits; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = std::min(value * 10 + (text[i] - '0'), most);
    return value;
}

// The decade d of a line whose marker is " <10d>", as the draw writes markers, or 0.
std::int64_t decadeOfLine(std::string_view line)
{
    return blockNumberOf(line) / 10;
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

// How many numbers from first to last end in the digit units.
std::int64_t countEndingIn(std::int64_t first, std::int64_t last, int units)
{
    if (last < first)
        return 0;
    const auto upTo = [units](std::int64_t n) { return n < units ? 0 : (n - units) / 10 + 1; };
    return upTo(last) - upTo(first - 1);
}

// The slots (index 0..9) a line has: slot k exists when its closing comma does.
std::bitset<kSlotsPerLine> existingSlots(std::string_view line)
{
    std::bitset<kSlotsPerLine> slots;
    SlotReader reader(line);
    for (auto slot = reader.next(); slot && slot->number <= kSlotsPerLine; slot = reader.next())
        slots.set(static_cast<std::size_t>(slot->number - 1));
    return slots;
}

// True when every line of the text ends with CR LF: each CR is followed by an LF, and each LF
// follows a CR, and the text ends with one.
bool endsEveryLineWithCrLf(std::string_view text)
{
    if (!text.ends_with(kCrLf))
        return false;
    for (std::size_t cr = text.find('\r'); cr != std::string_view::npos;
         cr = text.find('\r', cr + 1)) {
        if (cr + 1 == text.size() || text[cr + 1] != '\n')
            return false;
    }
    for (std::size_t lf = text.find('\n'); lf != std::string_view::npos;
         lf = text.find('\n', lf + 1)) {
        if (lf == 0 || text[lf - 1] != '\r')
            return false;
    }
    return true;
}

} // namespace

std::string_view withoutByteOrderMark(std::string_view bytes)
{
    if (bytes.starts_with(kByteOrderMark))
        bytes.remove_prefix(kByteOrderMark.size());
    return bytes;
}

std::optional<Line> LineReader::next()
{
    if (m_pos >= m_text.size())
        return std::nullopt;
    // The line ends at its LF, or at a CR before it.
    const std::size_t lf = m_text.find('\n', m_pos);
    const std::size_t cr = m_text.substr(0, lf).find('\r', m_pos);
    Line line;
    line.start = m_pos;
    const std::size_t end = std::min(cr, lf);
    if (end == std::string_view::npos) {
        line.text = m_text.substr(m_pos);
        m_pos = m_text.size();
        return line;
    }
    const std::size_t endLength = (end == cr && lf == end + 1) ? 2 : 1;
    line.text = m_text.substr(m_pos, end - m_pos);
    line.end = m_text.substr(end, endLength);
    m_pos = end + endLength;
    return line;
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

std::string joinedText(std::string bytes)
{
    const std::size_t start = listStart(bytes);
    const std::string_view text = std::string_view(bytes).substr(start);
    if (endsEveryLineWithCrLf(text)) {
        // Already joined, with a final CR LF: kept as it is.
        bytes.erase(0, start);
        bytes.resize(bytes.size() - kCrLf.size());
        return bytes;
    }
    std::string buffer;
    buffer.reserve(text.size());
    LineReader reader(text);
    while (const auto line = reader.next()) {
        if (line->start > 0)
            buffer += kCrLf;
        buffer += line->text;
    }
    return buffer;
}

std::string savedText(std::string joined)
{
    joined += kCrLf;
    return joined;
}

bool carriesMarker(std::string_view line)
{
    return line.size() >= 2 && line[0] == ' ' && line[1] >= '0' && line[1] <= '9';
}

std::int32_t markerNumber(std::string_view line)
{
    const auto marker = markerOf(line);
    return marker ? static_cast<std::int32_t>(leadingNumber(*marker, INT32_MAX)) : 0;
}

std::int64_t blockNumberOf(std::string_view line)
{
    // A space, a first digit that is no 0, digits only, the last a 0; past twelve characters no
    // marker can be one the draw writes.
    const auto marker = markerOf(line);
    if (!marker || marker->size() < 3 || marker->size() > 12 || (*marker)[0] != ' ' ||
        (*marker)[1] == '0' || marker->back() != '0' ||
        marker->find_first_not_of("0123456789", 1) != std::string_view::npos)
        return 0;
    return leadingNumber(*marker, INT64_MAX);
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
    if (!text.empty())
        text += kCrLf;
    text += markerText(blockNumber);
    text += ',';
    for (std::size_t k = 0; k < static_cast<std::size_t>(kSlotsPerLine); ++k) {
        if (k < words.size())
            text += words[k];
        text += ',';
    }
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

SlotReader::SlotReader(std::string_view line) : m_line(line), m_comma(line.find(','))
{
    if (m_comma == std::string_view::npos)
        m_tail = line;
}

std::optional<Slot> SlotReader::next()
{
    if (m_comma == std::string_view::npos)
        return std::nullopt;
    const std::size_t start = m_comma + 1;
    const auto comma = std::find(m_line.begin() + static_cast<std::ptrdiff_t>(start), m_line.end(), ',');
    const std::size_t end = comma == m_line.end() ? std::string_view::npos
                                                  : static_cast<std::size_t>(comma - m_line.begin());
    if (end == std::string_view::npos) {
        m_tail = m_line.substr(start);
        m_comma = end;
        return std::nullopt;
    }
    m_comma = end;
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

bool hasEmptySlot(std::string_view line)
{
    return std::adjacent_find(line.begin(), line.end(),
                              [](char a, char b) { return a == ',' && b == ','; }) != line.end();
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

DrawReach::DrawReach(std::string_view text) : DrawReach(text, slotCountOf(text)) {}

DrawReach::DrawReach(std::string_view text, std::int32_t slotCount)
{
    const std::int64_t lastNumber = lastDrawNumber(slotCount);
    const std::int64_t lastDecade = lastNumber / 10;
    absl::flat_hash_set<std::int64_t> decadesFound;
    const auto firstOfDecade = [&](std::int64_t decade) { return decadesFound.insert(decade).second; };
    std::int64_t reachedByOwnMarker[kSlotsPerLine] = {}; // numbers reaching a line, by last digit
    std::int64_t wholeDecades = 0;                       // ... plus one for each digit per decade
    LineReader reader(text);
    while (const auto line = reader.next()) {
        if (!carriesMarker(line->text))
            continue;
        m_lastMarkedLine = line->start;
        const std::int64_t decade = decadeOfLine(line->text);
        m_beyond = m_beyond || decade > lastDecade;
        // Only the first line of a marker is ever found.
        if (decade < 1 || decade > lastDecade || !firstOfDecade(decade))
            continue;
        if (decade * 10 + 9 <= lastNumber) {
            m_wholeDecades.insert(line->start); // the whole decade: every slot once
            ++wholeDecades;
            continue;
        }
        m_partialLine = line->start;
        for (std::int64_t number = decade * 10; number <= lastNumber; ++number) {
            m_partialSlots.set(static_cast<std::size_t>(slotIndexOfNumber(number)));
            ++reachedByOwnMarker[number % 10];
        }
    }
    if (m_lastMarkedLine) {
        for (int units = 0; units < 10; ++units) {
            const std::int64_t missing =
                countEndingIn(10, lastNumber, units) - reachedByOwnMarker[units] - wholeDecades;
            m_byMissingMarker[static_cast<std::size_t>(slotIndexOfNumber(units))] =
                static_cast<std::uint64_t>(missing);
        }
    }
}

bool DrawReach::settled() const
{
    return !m_beyond && !m_partialLine &&
           std::all_of(m_byMissingMarker.begin(), m_byMissingMarker.end(),
                       [](std::uint64_t numbers) { return numbers == 0; });
}

std::bitset<kSlotsPerLine> DrawReach::byOwnMarker(std::size_t lineStart) const
{
    if (m_wholeDecades.contains(lineStart))
        return std::bitset<kSlotsPerLine>().set();
    if (m_partialLine == lineStart)
        return m_partialSlots;
    return {};
}

std::uint64_t DrawReach::numbersReaching(std::size_t lineStart, int slotIndex) const
{
    const auto index = static_cast<std::size_t>(slotIndex);
    std::uint64_t count = byOwnMarker(lineStart)[index] ? 1 : 0;
    if (m_lastMarkedLine == lineStart)
        count += m_byMissingMarker[index];
    return count;
}

std::bitset<kSlotsPerLine> DrawReach::reached(std::size_t lineStart) const
{
    std::bitset<kSlotsPerLine> slots = byOwnMarker(lineStart);
    if (m_lastMarkedLine == lineStart) {
        for (std::size_t k = 0; k < m_byMissingMarker.size(); ++k) {
            if (m_byMissingMarker[k] > 0)
                slots.set(k);
        }
    }
    return slots;
}

std::bitset<kSlotsPerLine> DrawReach::reachedSlots(const Line& line) const
{
    std::bitset<kSlotsPerLine> slots = reached(line.start);
    if (slots.any())
        slots &= existingSlots(line.text);
    return slots;
}

std::optional<std::int64_t> nextBlockNumber(std::string_view text)
{
    std::int64_t largest = 0;
    LineReader reader(text);
    while (const auto line = reader.next()) {
        if (carriesMarker(line->text))
            largest = std::max<std::int64_t>(largest, markerNumber(line->text));
    }
    const std::int64_t next = largest / 10 * 10 + 10;
    if (next > kLargestMarker)
        return std::nullopt;
    return next;
}

} // namespace zorva
