// The list's format: lines, marked lines, slots, the slot count and which slots a draw reaches.
#include "wordlist/list_format.h"

#include <algorithm>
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

// The decade d of a marker " <10d>" written as the draw writes it, or 0 for any other marker.
std::int64_t decadeOfMarker(std::string_view marker)
{
    if (marker.size() < 3 || marker.size() > 12 || marker[0] != ' ' || marker[1] < '1' ||
        marker[1] > '9' || marker.back() != '0')
        return 0;
    std::int64_t value = 0;
    for (const char c : marker.substr(1)) {
        if (c < '0' || c > '9')
            return 0;
        value = value * 10 + (c - '0');
    }
    return value / 10;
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

// The slots a line has: slot k exists when the line holds at least k + 1 commas.
std::bitset<kSlotsPerLine> existingSlots(std::string_view line)
{
    std::bitset<kSlotsPerLine> slots;
    std::size_t comma = line.find(',');
    for (int k = 0; k < kSlotsPerLine && comma != std::string_view::npos; ++k) {
        comma = line.find(',', comma + 1);
        if (comma != std::string_view::npos)
            slots.set(static_cast<std::size_t>(k));
    }
    return slots;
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
    // Already joined with a final CR LF (no byte-order mark, no empty line first, CR LF after
    // every line): kept as it is.
    const std::string_view text = withoutByteOrderMark(bytes);
    bool joined = text.size() == bytes.size();
    LineReader check(text);
    for (auto line = check.next(); joined && line; line = check.next())
        joined = line->end.size() == kCrLf.size() && !(line->start == 0 && line->text.empty());
    if (joined && !bytes.empty()) {
        bytes.resize(bytes.size() - kCrLf.size());
        return bytes;
    }
    std::string buffer;
    buffer.reserve(bytes.size() + kTextRoom);
    LineReader reader(text);
    while (const auto line = reader.next()) {
        if (!buffer.empty())
            buffer += kCrLf;
        buffer += line->text;
    }
    // The empty lines dropped from the top may bring a byte-order mark that stood after them to
    // the start, where every reader skips it: it goes now, so that the text is the list that the
    // next read sees (and a word added to it stays where a draw reaches it).
    if (buffer.starts_with(kByteOrderMark)) {
        buffer += kCrLf; // read again as the file that would be written
        return joinedText(std::move(buffer));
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
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    std::int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > INT32_MAX)
            return INT32_MAX;
    }
    return static_cast<std::int32_t>(value);
}

std::string markerText(std::int64_t blockNumber)
{
    std::string text(1, ' ');
    text += std::to_string(blockNumber);
    return text;
}

std::int32_t slotCountOf(std::string_view joinedText)
{
    std::optional<std::string_view> lastMarked;
    LineReader reader(joinedText);
    while (const auto line = reader.next()) {
        if (carriesMarker(line->text))
            lastMarked = line->text;
    }
    return lastMarked ? markerNumber(*lastMarked) : 0;
}

std::string_view slotOf(std::string_view line, int k)
{
    std::size_t start = line.find(',');
    for (int i = 1; i < k && start != std::string_view::npos; ++i)
        start = line.find(',', start + 1);
    if (start == std::string_view::npos)
        return {};
    const std::size_t end = line.find(',', start + 1);
    if (end == std::string_view::npos)
        return {};
    return line.substr(start + 1, end - start - 1);
}

bool isBlank(std::string_view slot)
{
    return std::all_of(slot.begin(), slot.end(), [](char c) { return c == ' '; });
}

SlotAddress addressOf(std::int64_t slotNumber)
{
    std::string text = markerText(slotNumber);
    text.back() = '0';
    return {std::move(text), slotIndexOfNumber(slotNumber) + 1};
}

std::optional<std::string_view> lineReachedBy(std::string_view joinedText, std::int64_t slotNumber)
{
    const std::string wanted = addressOf(slotNumber).wantedMarker;
    std::optional<std::string_view> lastMarked;
    LineReader reader(joinedText);
    while (const auto line = reader.next()) {
        if (!carriesMarker(line->text))
            continue;
        if (markerOf(line->text) == std::optional<std::string_view>(wanted))
            return line->text;
        lastMarked = line->text;
    }
    return lastMarked;
}

std::uint64_t DrawReach::numbersReaching(std::size_t line, int slotIndex) const
{
    const auto index = static_cast<std::size_t>(slotIndex);
    std::uint64_t count = byOwnMarker[line][index] ? 1 : 0;
    if (lastMarkedLine == line)
        count += byMissingMarker[index];
    return count;
}

namespace {

// What the draw needs to know of each line, from one pass over the text.
struct Markers {
    std::vector<std::size_t> starts;
    std::vector<std::int64_t> decades; // per line: d for a marker " <10d>", else 0
    std::optional<std::size_t> lastMarkedLine;
    std::int32_t lastNumber = 0; // the slot count the text gives
};

Markers markersOf(std::string_view joinedText)
{
    Markers markers;
    std::string_view lastMarked;
    LineReader reader(joinedText);
    for (std::size_t index = 0; const auto line = reader.next(); ++index) {
        markers.starts.push_back(line->start);
        if (!carriesMarker(line->text)) {
            markers.decades.push_back(0);
            continue;
        }
        markers.lastMarkedLine = index;
        lastMarked = line->text;
        markers.decades.push_back(decadeOfMarker(markerOf(line->text).value_or("")));
    }
    markers.lastNumber = markerNumber(lastMarked);
    return markers;
}

DrawReach reachOf(Markers markers, std::int32_t slotCount)
{
    DrawReach reach;
    reach.lineStarts = std::move(markers.starts);
    reach.byOwnMarker.resize(markers.decades.size());
    reach.lastMarkedLine = markers.lastMarkedLine;
    const std::int64_t lastNumber = std::int64_t{slotCount} + 9;
    const std::int64_t lastDecade = lastNumber / 10;
    // The decades whose line was found: one bit each when there are no more decades than lines
    // (any list whose markers follow each other), a set otherwise.
    const bool dense = lastDecade <= static_cast<std::int64_t>(markers.decades.size());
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
    for (std::size_t index = 0; index < markers.decades.size(); ++index) {
        const std::int64_t decade = markers.decades[index];
        // Only the first line of a marker is ever found.
        if (decade < 1 || decade > lastDecade || !firstOfDecade(decade))
            continue;
        if (decade * 10 + 9 <= lastNumber) {
            reach.byOwnMarker[index].set(); // the whole decade: every slot once
            ++wholeDecades;
            continue;
        }
        for (std::int64_t number = decade * 10; number <= lastNumber; ++number) {
            reach.byOwnMarker[index].set(static_cast<std::size_t>(slotIndexOfNumber(number)));
            ++reachedByOwnMarker[number % 10];
        }
    }
    if (reach.lastMarkedLine) {
        for (int units = 0; units < 10; ++units) {
            const std::int64_t missing =
                countEndingIn(10, lastNumber, units) - reachedByOwnMarker[units] - wholeDecades;
            reach.byMissingMarker[static_cast<std::size_t>(slotIndexOfNumber(units))] =
                static_cast<std::uint64_t>(missing);
        }
    }
    return reach;
}

} // namespace

std::bitset<kSlotsPerLine> DrawReach::reached(std::size_t line) const
{
    std::bitset<kSlotsPerLine> slots = byOwnMarker[line];
    if (lastMarkedLine == line) {
        for (std::size_t k = 0; k < byMissingMarker.size(); ++k) {
            if (byMissingMarker[k] > 0)
                slots.set(k);
        }
    }
    return slots;
}

DrawReach drawReach(std::string_view joinedText, std::int32_t slotCount)
{
    return reachOf(markersOf(joinedText), slotCount);
}

DrawReach drawReach(std::string_view joinedText)
{
    Markers markers = markersOf(joinedText);
    const std::int32_t slotCount = markers.lastNumber;
    return reachOf(std::move(markers), slotCount);
}

std::vector<std::bitset<kSlotsPerLine>> reachableSlots(std::string_view joinedText)
{
    const DrawReach reach = drawReach(joinedText);
    std::vector<std::bitset<kSlotsPerLine>> slots;
    slots.reserve(reach.byOwnMarker.size());
    LineReader reader(joinedText);
    for (std::size_t index = 0; const auto line = reader.next(); ++index) {
        slots.push_back(reach.reached(index));
        if (slots.back().any())
            slots.back() &= existingSlots(line->text);
    }
    return slots;
}

} // namespace zorva
