// The list's format: lines, marked lines, slots, the slot count, which slots a draw reaches and
// which words are in the list.
#include "wordlist/list_format.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstring>
#include <unordered_set>

namespace zorva {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kCrLf = "\r\n";

std::size_t find(std::string_view text, char c, std::size_t from)
{
    if (from >= text.size())
        return std::string_view::npos;
    const void* found = std::memchr(text.data() + from, c, text.size() - from);
    return found ? static_cast<std::size_t>(static_cast<const char*>(found) - text.data())
                 : std::string_view::npos;
}

bool isLineEnd(char c)
{
    return c == '\r' || c == '\n';
}

// The decade d of a marker " <10d>" written as the draw writes it, or 0 for any other marker.
std::int64_t decadeOfMarker(std::string_view marker)
{
    if (marker.size() < 3 || marker.size() > 12 || marker[0] != ' ' || marker[1] < '1' ||
        marker[1] > '9' || marker.back() != '0')
        return 0;
    std::int64_t value = 0;
    const auto [end, error] =
        std::from_chars(marker.data() + 1, marker.data() + marker.size(), value);
    if (error != std::errc() || end != marker.data() + marker.size())
        return 0;
    return value / 10;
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

// True when every line of the text ends with CR LF: no lone CR or LF, and a final CR LF.
bool endsEveryLineWithCrLf(std::string_view text)
{
    if (!text.ends_with(kCrLf))
        return false;
    // A CR not followed by LF, or an LF not preceded by CR: 32 pairs tested at once, in a loop
    // the compiler turns into vector compares.
    constexpr std::size_t kBlock = 32;
    const char* const data = text.data();
    std::size_t i = 0;
    for (; i + kBlock < text.size(); i += kBlock) {
        unsigned char odd = 0;
        for (std::size_t j = 0; j < kBlock; ++j)
            odd |= static_cast<unsigned char>((data[i + j] == '\r') != (data[i + j + 1] == '\n'));
        if (odd)
            return false;
    }
    if (text.front() == '\n')
        return false;
    for (; i + 1 < text.size(); ++i) {
        if ((data[i] == '\r') != (data[i + 1] == '\n'))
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

LineReader::LineReader(std::string_view text)
    : m_text(text), m_nextCr(find(text, '\r', 0)), m_nextLf(find(text, '\n', 0))
{
}

std::optional<Line> LineReader::next()
{
    if (m_pos >= m_text.size())
        return std::nullopt;
    // Each byte is searched once: the next CR and the next LF are kept until passed. memchr
    // walks a line faster than a loop of ours (bench/dictionary_bench.cpp, BM_Lines).
    if (m_nextCr != std::string_view::npos && m_nextCr < m_pos)
        m_nextCr = find(m_text, '\r', m_pos);
    if (m_nextLf != std::string_view::npos && m_nextLf < m_pos)
        m_nextLf = find(m_text, '\n', m_pos);
    Line line;
    line.start = m_pos;
    const std::size_t end = std::min(m_nextCr, m_nextLf);
    if (end == std::string_view::npos) {
        line.text = m_text.substr(m_pos);
        m_pos = m_text.size();
        return line;
    }
    const std::size_t endLength = (end == m_nextCr && m_nextLf == end + 1) ? 2 : 1;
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

std::vector<std::string> splitLines(std::string_view bytes)
{
    std::vector<std::string> lines;
    LineReader reader(withoutByteOrderMark(bytes));
    while (const auto line = reader.next())
        lines.emplace_back(line->text);
    return lines;
}

std::string joinLines(const std::vector<std::string>& lines)
{
    std::size_t size = 0;
    for (const auto& line : lines)
        size += line.size() + 2;
    std::string buffer;
    buffer.reserve(size);
    for (const auto& line : lines) {
        if (!buffer.empty())
            buffer += kCrLf;
        buffer += line;
    }
    return buffer;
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
    buffer.reserve(text.size() + kTextRoom);
    LineReader reader(text);
    while (const auto line = reader.next()) {
        if (line->start > 0)
            buffer += kCrLf;
        buffer += line->text;
    }
    return buffer;
}

std::optional<std::string_view> markerOf(std::string_view line)
{
    const auto comma = line.find(',');
    if (comma == std::string_view::npos)
        return std::nullopt;
    return line.substr(0, comma);
}

bool carriesMarker(std::string_view line)
{
    return line.size() >= 2 && line[0] == ' ' && line[1] >= '0' && line[1] <= '9';
}

std::int32_t markerNumber(std::string_view line)
{
    const auto marker = markerOf(line);
    return marker ? leadingNumber(*marker) : 0;
}

std::int32_t leadingNumber(std::string_view text)
{
    const std::size_t digits = std::min(text.find_first_not_of(' '), text.size());
    if (digits == text.size() || text[digits] < '0' || text[digits] > '9')
        return 0;
    std::int32_t value = 0;
    const auto [end, error] =
        std::from_chars(text.data() + digits, text.data() + text.size(), value);
    (void)end;
    if (error == std::errc::result_out_of_range)
        return INT32_MAX;
    return error == std::errc() ? value : 0;
}

std::string markerText(std::int64_t blockNumber)
{
    std::string text(1, ' ');
    text += std::to_string(blockNumber);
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
    const std::size_t end = find(m_line, ',', start);
    if (end == std::string_view::npos) {
        m_tail = m_line.substr(start);
        m_comma = end;
        return std::nullopt;
    }
    m_comma = end;
    return Slot{++m_number, m_line.substr(start, end - start), start};
}

std::string_view slotStartingAt(std::string_view text, std::size_t place)
{
    const std::string_view rest = text.substr(place);
    return rest.substr(0, find(rest, ',', 0));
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

std::size_t findPair(std::string_view text, std::size_t from, char first, char second)
{
    // glibc's memmem takes a two-byte needle one byte at a time, and a longer one with skips
    // that commas and letters, dense in a list, keep short: 32 bytes tested at once here, in a
    // loop the compiler turns into vector compares, is several times faster on a list of a
    // million words (bench/dictionary_bench.cpp, BM_FindEmptyPair and BM_FindWord beside memmem).
    constexpr std::size_t kBlock = 32;
    const char* const data = text.data();
    std::size_t i = from;
    for (; i + kBlock < text.size(); i += kBlock) {
        unsigned char pair = 0;
        for (std::size_t j = 0; j < kBlock; ++j)
            pair |=
                static_cast<unsigned char>((data[i + j] == first) & (data[i + j + 1] == second));
        if (pair)
            break;
    }
    for (; i + 1 < text.size(); ++i) {
        if (data[i] == first && data[i + 1] == second)
            return i;
    }
    return std::string_view::npos;
}

std::size_t findEmptyPair(std::string_view text, std::size_t from)
{
    return findPair(text, from, ',', ',');
}

std::size_t findWordSlot(std::string_view text, std::string_view word, std::size_t from)
{
    if (word.empty()) {
        const std::size_t at = findEmptyPair(text, from == 0 ? 0 : from - 1);
        return at == std::string_view::npos ? at : at + 1;
    }
    // Candidates are the places where a comma precedes the word's first letter.
    for (std::size_t at = findPair(text, from == 0 ? 0 : from - 1, ',', word[0]);
         at != std::string_view::npos; at = findPair(text, at + 1, ',', word[0])) {
        const std::string_view rest = text.substr(at + 1);
        if (rest.size() > word.size() && rest.starts_with(word) && rest[word.size()] == ',')
            return at + 1;
    }
    return std::string_view::npos;
}

std::size_t lineStartAt(std::string_view text, std::size_t at)
{
    while (at > 0 && !isLineEnd(text[at - 1]))
        --at;
    return at;
}

SlotAddress addressOf(std::int64_t slotNumber)
{
    std::string text = markerText(slotNumber);
    text.back() = '0';
    return {std::move(text), slotIndexOfNumber(slotNumber) + 1};
}

namespace {

// Where the first line whose marker is this text starts, or npos. The marker and its comma are
// found by their first two bytes, which only markers hold in a list of words.
std::size_t firstLineWithMarker(std::string_view text, std::string_view marker)
{
    for (std::size_t at = findPair(text, 0, marker[0], marker[1]); at != std::string_view::npos;
         at = findPair(text, at + 1, marker[0], marker[1])) {
        if ((at == 0 || isLineEnd(text[at - 1])) && text.substr(at).starts_with(marker) &&
            text.substr(at + marker.size()).starts_with(','))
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

std::bitset<kSlotsPerLine> ownReach(std::string_view text, std::size_t lineStart,
                                    std::int32_t slotCount)
{
    LineReader reader(text.substr(lineStart));
    const auto line = reader.next();
    const auto marker = line ? markerOf(line->text) : std::nullopt;
    if (!marker || !carriesMarker(line->text))
        return {};
    const std::int64_t decade = decadeOfMarker(*marker);
    const std::int64_t lastNumber = lastDrawNumber(slotCount);
    if (decade < 1 || decade > lastNumber / 10 || firstLineWithMarker(text, *marker) != lineStart)
        return {};
    std::bitset<kSlotsPerLine> slots;
    for (std::int64_t number = decade * 10; number <= std::min(decade * 10 + 9, lastNumber);
         ++number)
        slots.set(static_cast<std::size_t>(slotIndexOfNumber(number)));
    return slots;
}

DrawReach::DrawReach(std::string_view text) : DrawReach(text, slotCountOf(text)) {}

DrawReach::DrawReach(std::string_view text, std::int32_t slotCount)
{
    const std::int64_t lastNumber = lastDrawNumber(slotCount);
    const std::int64_t lastDecade = lastNumber / 10;
    // The decades whose line was found: one bit each when they are not many more than the
    // text's bytes, a set otherwise (a hand-written marker near 2^31 on a short list).
    const bool dense = lastDecade <= 8 * static_cast<std::int64_t>(text.size()) + 64;
    std::vector<bool> seenBits(
        dense ? static_cast<std::size_t>(std::max<std::int64_t>(lastDecade, 0)) + 1 : 0);
    std::unordered_set<std::int64_t> seenSet;
    const auto firstOfDecade = [&](std::int64_t decade) {
        if (!dense)
            return seenSet.insert(decade).second;
        auto bit = seenBits[static_cast<std::size_t>(decade)];
        const bool first = !bit;
        bit = true;
        return first;
    };
    std::int64_t reachedByOwnMarker[kSlotsPerLine] = {}; // numbers reaching a line, by last digit
    std::int64_t wholeDecades = 0;                       // ... plus one for each digit per decade
    LineReader reader(text);
    while (const auto line = reader.next()) {
        if (!carriesMarker(line->text))
            continue;
        m_lastMarkedLine = line->start;
        const auto marker = markerOf(line->text);
        const std::int64_t decade = marker ? decadeOfMarker(*marker) : 0;
        m_beyond = m_beyond || decade > lastDecade;
        // Only the first line of a marker is ever found.
        if (decade < 1 || decade > lastDecade || !firstOfDecade(decade))
            continue;
        if (decade * 10 + 9 <= lastNumber) {
            m_wholeDecades.push_back(line->start); // the whole decade: every slot once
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
    if (std::binary_search(m_wholeDecades.begin(), m_wholeDecades.end(), lineStart))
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

std::vector<std::bitset<kSlotsPerLine>> reachableSlots(std::string_view joinedText)
{
    const DrawReach reach(joinedText);
    std::vector<std::bitset<kSlotsPerLine>> slots;
    LineReader reader(joinedText);
    while (const auto line = reader.next())
        slots.push_back(reach.reachedSlots(*line));
    return slots;
}

bool isListed(std::string_view text, std::string_view word)
{
    // Most words stand nowhere: the reach is worked out only for a text that holds the word.
    std::optional<DrawReach> reach;
    for (std::size_t at = findWordSlot(text, word); at != std::string_view::npos;
         at = findWordSlot(text, word, at + word.size())) {
        if (!reach)
            reach.emplace(text);
        const std::size_t start = lineStartAt(text, at);
        LineReader reader(text.substr(start));
        Line line = *reader.next();
        line.start = start;
        SlotReader slots(line.text);
        const auto reached = reach->reachedSlots(line);
        for (auto slot = slots.next(); slot && slot->number <= kSlotsPerLine; slot = slots.next()) {
            if (start + slot->start == at && reached[static_cast<std::size_t>(slot->number - 1)])
                return true;
        }
    }
    return false;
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
