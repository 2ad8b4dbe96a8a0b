// Reading the dictionary file line by line, from the top or (for the slot count) from the end.
#include "wordlist/dictionary.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zorva {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::size_t kChunk = 64 * 1024;

bool isLineEnd(char c)
{
    return c == '\r' || c == '\n';
}

// Where the first CR or LF at or after from stands, or npos. Lines are long next to a byte:
// where the processor has SSE2 (every x86-64) sixteen bytes are tested at once.
std::size_t lineEndIn(std::string_view text, std::size_t from)
{
    const char* const data = text.data();
    std::size_t i = from;
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    for (; i + 16 <= text.size(); i += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
        const int ends =
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, cr), _mm_cmpeq_epi8(bytes, lf)));
        if (ends != 0)
            return i + static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(ends)));
    }
#endif
    for (; i < text.size(); ++i) {
        if (isLineEnd(data[i]))
            return i;
    }
    return std::string_view::npos;
}

// An open file descriptor, closed on every way out.
class OpenFile {
public:
    explicit OpenFile(const std::filesystem::path& path)
        : m_fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC))
    {
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    ~OpenFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool isOpen() const { return m_fd >= 0; }
    int fd() const { return m_fd; }

    // Reads up to size bytes at the current position; -1 on error.
    ssize_t read(char* buffer, std::size_t size) const
    {
        for (;;) {
            const ssize_t n = ::read(m_fd, buffer, size);
            if (n >= 0 || errno != EINTR)
                return n;
        }
    }

    ssize_t readAt(char* buffer, std::size_t size, off_t offset) const
    {
        for (;;) {
            const ssize_t n = ::pread(m_fd, buffer, size, offset);
            if (n >= 0 || errno != EINTR)
                return n;
        }
    }

private:
    int m_fd;
};

} // namespace

std::vector<std::string> splitLines(std::string_view bytes)
{
    if (bytes.starts_with(kByteOrderMark))
        bytes.remove_prefix(kByteOrderMark.size());
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = lineEndIn(bytes, start);
        if (end == std::string_view::npos)
            end = bytes.size();
        lines.emplace_back(bytes.substr(start, end - start));
        if (end < bytes.size() && bytes[end] == '\r' && end + 1 < bytes.size() &&
            bytes[end + 1] == '\n')
            ++end;
        start = end + 1;
    }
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
            buffer += "\r\n";
        buffer += line;
    }
    return buffer;
}

namespace {

// True when joining the lines of these bytes and ending them with CR LF gives the bytes back:
// no byte-order mark, no empty line first, and every line end a CR LF, one of them last.
bool isJoinedWithFinalCrLf(std::string_view bytes)
{
    if (!bytes.ends_with("\r\n") || bytes.starts_with(kByteOrderMark) || isLineEnd(bytes[0]))
        return false;
    // A byte is a CR exactly when the next one is an LF. Tested a block at a time with no early
    // exit, which the compiler turns into vector compares.
    constexpr std::size_t kBlock = 64;
    const char* const p = bytes.data();
    const std::size_t pairs = bytes.size() - 1;
    std::size_t i = 0;
    for (; i + kBlock <= pairs; i += kBlock) {
        const char* const block = p + i;
        unsigned char mismatch = 0;
        for (std::size_t j = 0; j < kBlock; ++j)
            mismatch |= static_cast<unsigned char>((block[j] == '\r') ^ (block[j + 1] == '\n'));
        if (mismatch)
            return false;
    }
    unsigned char mismatch = 0;
    for (; i < pairs; ++i)
        mismatch |= static_cast<unsigned char>((p[i] == '\r') ^ (p[i + 1] == '\n'));
    return mismatch == 0;
}

} // namespace

std::string joinedText(std::string bytes)
{
    if (isJoinedWithFinalCrLf(bytes)) {
        bytes.resize(bytes.size() - 2);
        return bytes;
    }
    return joinLines(splitLines(bytes));
}

std::optional<std::string_view> markerOf(std::string_view line)
{
    const auto comma = line.find(',');
    if (comma == std::string_view::npos)
        return std::nullopt;
    return line.substr(0, comma);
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

std::int32_t slotCountOfLastLine(std::string_view line)
{
    const auto marker = markerOf(line);
    return marker ? leadingNumber(*marker) : 0;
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

Dictionary::Dictionary(std::filesystem::path path) : m_path(std::move(path)) {}

std::filesystem::path Dictionary::pathBeside(const std::filesystem::path& executable)
{
    std::error_code ec;
    std::filesystem::path real = std::filesystem::canonical(executable, ec);
    if (ec)
        real = std::filesystem::absolute(executable, ec);
    return real.parent_path() / kDictionaryFileName;
}

std::int32_t Dictionary::slotCount() const
{
    OpenFile file(m_path);
    if (!file.isOpen())
        return 0;
    struct stat info {};
    if (::fstat(file.fd(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size == 0)
        return 0;
    std::array<char, 4096> buffer{};

    // Where the last line ends: a line end at the very end closes it and opens no other line.
    off_t lineEnd = info.st_size;
    {
        const auto step = static_cast<std::size_t>(std::min<off_t>(lineEnd, 2));
        if (file.readAt(buffer.data(), step, lineEnd - static_cast<off_t>(step)) !=
            static_cast<ssize_t>(step))
            return 0;
        const std::string_view last(buffer.data(), step);
        if (last == "\r\n")
            lineEnd -= 2;
        else if (isLineEnd(last.back()))
            lineEnd -= 1;
    }

    // Where it starts: just after the line end before it, searched backwards chunk by chunk.
    off_t lineStart = 0;
    for (off_t pos = lineEnd; pos > 0;) {
        const auto step = static_cast<std::size_t>(std::min<off_t>(pos, buffer.size()));
        pos -= static_cast<off_t>(step);
        if (file.readAt(buffer.data(), step, pos) != static_cast<ssize_t>(step))
            return 0;
        const std::string_view chunk(buffer.data(), step);
        const auto found = chunk.find_last_of("\r\n");
        if (found != std::string_view::npos) {
            lineStart = pos + static_cast<off_t>(found) + 1;
            break;
        }
    }

    // Only the marker matters: read forwards up to the first comma.
    std::string marker;
    for (off_t pos = lineStart; pos < lineEnd;) {
        const auto step = static_cast<std::size_t>(std::min<off_t>(lineEnd - pos, buffer.size()));
        if (file.readAt(buffer.data(), step, pos) != static_cast<ssize_t>(step))
            return 0;
        const std::string_view chunk(buffer.data(), step);
        const auto comma = chunk.find(',');
        marker.append(chunk.substr(0, comma));
        if (comma != std::string_view::npos) {
            std::string_view text = marker;
            if (lineStart == 0 && text.starts_with(kByteOrderMark))
                text.remove_prefix(kByteOrderMark.size());
            return leadingNumber(text);
        }
        pos += static_cast<off_t>(step);
    }
    return 0; // no comma in the last line
}

bool Dictionary::scan(const std::function<bool(std::string_view line)>& visit) const
{
    ++m_readPasses;
    OpenFile file(m_path);
    if (!file.isOpen())
        return false;

    const auto buffer = std::make_unique_for_overwrite<char[]>(kChunk);
    std::string carry;     // a line begun in an earlier chunk
    bool lineOpen = false; // carry holds the start of a line not yet ended
    bool skipLf = false;   // the previous chunk ended on a CR: an LF that follows belongs to it
    bool atStart = true;
    for (;;) {
        const ssize_t n = file.read(buffer.get(), kChunk);
        if (n < 0)
            return false;
        if (n == 0)
            break;
        std::string_view chunk(buffer.get(), static_cast<std::size_t>(n));
        if (atStart) {
            atStart = false;
            // The mark may in theory straddle chunks only for absurdly small chunks.
            if (chunk.starts_with(kByteOrderMark))
                chunk.remove_prefix(kByteOrderMark.size());
        }
        if (skipLf && !chunk.empty() && chunk.front() == '\n')
            chunk.remove_prefix(1);
        skipLf = false;
        std::size_t start = 0;
        while (start < chunk.size()) {
            const std::size_t end = lineEndIn(chunk, start);
            if (end == std::string_view::npos) {
                carry.append(chunk.substr(start));
                lineOpen = true;
                break;
            }
            std::string_view line = chunk.substr(start, end - start);
            if (lineOpen) {
                carry.append(line);
                line = carry;
            }
            if (!visit(line))
                return true;
            carry.clear();
            lineOpen = false;
            std::size_t next = end + 1;
            if (chunk[end] == '\r') {
                if (next < chunk.size()) {
                    if (chunk[next] == '\n')
                        ++next;
                } else {
                    skipLf = true;
                }
            }
            start = next;
        }
    }
    if (lineOpen)
        visit(carry);
    return true;
}

std::optional<std::string> Dictionary::readText() const
{
    ++m_readPasses;
    OpenFile file(m_path);
    if (!file.isOpen())
        return std::nullopt;
    // Reserved from the file's size, with room for a word, a new block line and the final
    // CR LF, so that a command never copies the text to grow it.
    constexpr std::size_t kRoom = 64;
    std::string bytes;
    struct stat info {};
    if (::fstat(file.fd(), &info) == 0 && info.st_size > 0)
        bytes.reserve(static_cast<std::size_t>(info.st_size) + kRoom);
    const auto buffer = std::make_unique_for_overwrite<char[]>(kChunk);
    for (;;) {
        const ssize_t n = file.read(buffer.get(), kChunk);
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            break;
        bytes.append(buffer.get(), static_cast<std::size_t>(n));
    }
    return joinedText(std::move(bytes));
}

WriteResult Dictionary::rewrite(std::string text) const
{
    text += "\r\n";
    return replaceFileAtomically(m_path, text, m_faultHook);
}

} // namespace zorva
