// The list's format: lines, marked lines, slots, the slot count, which slots a draw reaches and
// which words are in the list.
#include "wordlist/list_format.h"

#include <algorithm>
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

namespace {

// Reads the line that starts at pos: its text and line end, and each comma on it handed to
// onComma, in one look at each byte. The only place where line ends are recognised going
// forward.
template <typename OnComma> Line readLine(std::string_view text, std::size_t pos, OnComma&& onComma)
{
    std::size_t end = pos;
    for (; end < text.size(); ++end) {
        const char c = text[end];
        if (c == ',')
            onComma(end);
        else if (isLineEnd(c))
            break;
    }
    Line line{text.substr(pos, end - pos), pos, {}};
    if (end < text.size()) {
        const bool crLf = text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n';
        line.end = text.substr(end, crLf ? 2 : 1);
    }
    return line;
}

} // namespace

std::optional<Line> LineReader::next()
{
    if (m_pos >= m_text.size())
        return std::nullopt;
    const Line line = readLine(m_text, m_pos, [](std::size_t) {});
    m_pos = line.start + line.text.size() + line.end.size();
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

namespace {

// The slot count's reading of a marker's text (see markerNumber).
std::int32_t numberOfMarker(std::string_view marker)
{
    return static_cast<std::int32_t>(leadingNumber(marker, INT32_MAX));
}

// The block number of a marker's text written as the program writes one, or 0.
std::int64_t blockNumberOfMarker(std::string_view marker)
{
    // A space, a first digit that is no 0, digits only, the last a 0; past twelve characters no
    // marker can be one the draw writes.
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    if (marker.size() < 3 || marker.size() > 12 || marker[0] != ' ' || marker[1] == '0' ||
        marker.back() != '0' || !std::all_of(marker.begin() + 1, marker.end(), isDigit))
        return 0;
    return leadingNumber(marker, INT64_MAX);
}

} // namespace

std::int32_t markerNumber(std::string_view line)
{
    const auto marker = markerOf(line);
    return marker ? numberOfMarker(*marker) : 0;
}

std::int64_t blockNumberOf(std::string_view line)
{
    const auto marker = markerOf(line);
    return marker ? blockNumberOfMarker(*marker) : 0;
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
    : m_bytes(bytes), m_begin(listStart(bytes)), m_pos(m_begin),
      m_number(linesBeforeList(bytes) + 1)
{
    if (const auto last = lastMarkedLine(bytes.substr(m_begin))) {
        m_lastMarked = static_cast<std::size_t>(last->data() - bytes.data());
        m_slotCount = markerNumber(*last);
    }
    m_lastNumber = lastDrawNumber(m_slotCount);
}

bool ListWalk::firstOfDecade(std::int64_t decade)
{
    const auto at = static_cast<std::size_t>(decade);
    if (at >= m_decadesSeen.size())
        m_decadesSeen.resize(at + 1);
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
    line.numbers.fill(0);
    line.ownReach.reset();
    std::size_t first = std::string_view::npos; // the comma that ends the marker
    std::size_t open = std::string_view::npos;  // the comma that opens the next slot
    std::size_t beyond = 0;
    int closed = 0;
    const Line read = readLine(m_bytes, m_pos, [&](std::size_t comma) {
        if (open != std::string_view::npos && closed < kSlotsPerLine) {
            line.slotText[static_cast<std::size_t>(closed++)] =
                m_bytes.substr(open + 1, comma - open - 1);
            beyond = comma + 1;
        }
        if (open == std::string_view::npos)
            first = comma;
        open = comma;
    });
    line.text = read.text;
    line.start = read.start;
    line.slotsHad = closed;
    const std::size_t end = read.start + read.text.size();
    if (closed == kSlotsPerLine)
        line.beyond = m_bytes.substr(beyond, end - beyond);
    m_pos = end + read.end.size();
    if (read.end != kCrLf)
        m_lineEndsToMend.push_back({end, read.end.size(), kCrLf});

    if (first != std::string_view::npos && carriesMarker(line.text)) {
        const std::string_view marker = m_bytes.substr(read.start, first - read.start);
        m_largestMarker = std::max<std::int64_t>(m_largestMarker, numberOfMarker(marker));
        line.decade = blockNumberOfMarker(marker) / 10;
        // Past the last decade a draw can have, a marker is never found.
        line.firstOfDecade =
            line.decade > 0 && line.decade <= kLastDecade && firstOfDecade(line.decade);
    }
    line.largestMarker = m_largestMarker;

    const std::int64_t lastDecade = m_lastNumber / 10;
    for (std::size_t k = 0; k < static_cast<std::size_t>(closed); ++k) {
        const std::int64_t units = unitsOfSlot(k);
        if (line.firstOfDecade && line.decade * 10 + units <= m_lastNumber) {
            line.ownReach.set(k);
            line.numbers[k] = 1;
        }
        // The last marked line takes the numbers of every missing marker: every line with a
        // decade's marker has been read by now.
        if (line.start == m_lastMarked && lastDecade > 0) {
            const std::int64_t missing = (lastDecade - 1 - m_wholeDecadesFound) +
                                         (!m_lastDecadeFound && units <= m_lastNumber % 10 ? 1 : 0);
            line.numbers[k] += static_cast<std::uint64_t>(missing);
        }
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
