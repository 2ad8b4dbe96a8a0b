// The journal's file: its name, its bytes (a header, the old bytes, a checksum), and the three
// things done with it under the list's lock: record, restore, empty.
#include "wordlist/journal.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>

namespace zorva {
namespace {

constexpr std::string_view kMagic = "zorva-journal 1\n";
constexpr std::size_t kChecksumSize = 17; // sixteen hexadecimal digits and a line end

// FNV-1a over eight bytes at a time: enough to tell a journal cut anywhere, or with pages missing,
// from a whole one, and the same on every machine that reads the journal.
std::uint64_t hashOf(std::string_view bytes)
{
    std::uint64_t hash = 0xcbf29ce484222325;
    std::size_t at = 0;
    for (; at + 8 <= bytes.size(); at += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, bytes.data() + at, 8);
        hash = (hash ^ word) * 0x100000001b3;
        hash ^= hash >> 29;
    }
    for (; at < bytes.size(); ++at)
        hash = (hash ^ static_cast<unsigned char>(bytes[at])) * 0x100000001b3;
    return hash;
}

std::string hexOf(std::uint64_t value)
{
    char digits[16];
    for (int i = 15; i >= 0; --i, value >>= 4)
        digits[i] = "0123456789abcdef"[value & 15];
    return std::string(digits, 16);
}

// The next number of text, ending at `end`; text goes past it.
template <typename Number>
bool takeNumber(std::string_view& text, char end, Number& number, int base = 10)
{
    const auto [rest, error] =
        std::from_chars(text.data(), text.data() + text.size(), number, base);
    if (error != std::errc() || rest == text.data() + text.size() || *rest != end)
        return false;
    text.remove_prefix(static_cast<std::size_t>(rest - text.data()) + 1);
    return true;
}

} // namespace

std::string journalNameOf(std::string_view listName)
{
    std::string name(1, '.');
    name += listName;
    name += ".zorva-journal";
    return name;
}

std::uint64_t startHashOf(std::string_view start)
{
    return hashOf(start);
}

JournalEntry journalEntryOf(std::uint64_t inode, std::string_view old, std::string_view content)
{
    const auto [differs, other] =
        std::mismatch(old.begin(), old.end(), content.begin(), content.end());
    const auto from = static_cast<std::size_t>(differs - old.begin());
    return {inode, from, startHashOf(old.substr(0, from)), std::string(old.substr(from))};
}

std::string journalBytes(const JournalEntry& entry)
{
    std::string bytes(kMagic);
    bytes += std::to_string(entry.inode) + ' ' + std::to_string(entry.from) + ' ' +
             std::to_string(entry.oldSize()) + ' ' + hexOf(entry.startHash) + '\n';
    bytes += entry.oldEnd;
    bytes += hexOf(hashOf(bytes)) + '\n';
    return bytes;
}

std::optional<JournalEntry> parseJournal(std::string_view bytes)
{
    if (bytes.size() < kMagic.size() + kChecksumSize || !bytes.starts_with(kMagic))
        return std::nullopt;
    const std::string_view whole = bytes.substr(0, bytes.size() - kChecksumSize);
    if (bytes.substr(whole.size()) != hexOf(hashOf(whole)) + '\n')
        return std::nullopt;
    JournalEntry entry;
    std::size_t oldSize = 0;
    std::string_view header = whole.substr(kMagic.size());
    if (!takeNumber(header, ' ', entry.inode) || !takeNumber(header, ' ', entry.from) ||
        !takeNumber(header, ' ', oldSize) || !takeNumber(header, '\n', entry.startHash, 16) ||
        oldSize < entry.from || header.size() != oldSize - entry.from)
        return std::nullopt;
    entry.oldEnd = header;
    return entry;
}

Journal::Journal(int folder, std::string_view listName, uid_t listOwner, const SystemCalls& calls)
    : m_calls(&calls)
{
    const std::string name = journalNameOf(listName);
    constexpr int kFlags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    int fd = calls.openat(folder, name.c_str(), O_RDWR | kFlags, 0);
    m_writable = fd >= 0;
    if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS))
        fd = calls.openat(folder, name.c_str(), O_RDONLY | kFlags, 0);
    Descriptor opened(fd, calls);
    // Only the list's owner (or root, who makes it as the owner's) makes a journal: one of anyone
    // else's would let them put bytes of their choice into the list.
    struct stat info {};
    if (fd < 0 || calls.fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
        info.st_uid != listOwner) {
        m_writable = false;
        return;
    }
    m_fd = std::move(opened);
}

std::optional<JournalEntry> Journal::entryFor(int listFd) const
{
    struct stat journal {};
    struct stat list {};
    if (!exists() || m_calls->fstat(m_fd.get(), &journal) != 0 || journal.st_size == 0 ||
        m_calls->fstat(listFd, &list) != 0)
        return std::nullopt;
    const auto bytes = readAt(m_fd.get(), 0, static_cast<std::size_t>(journal.st_size), *m_calls);
    auto entry = bytes ? parseJournal(*bytes) : std::nullopt;
    if (!entry || entry->inode != static_cast<std::uint64_t>(list.st_ino))
        return std::nullopt;
    const auto start = readAt(listFd, 0, entry->from, *m_calls);
    if (!start || start->size() != entry->from || startHashOf(*start) != entry->startHash)
        return std::nullopt;
    return entry;
}

int Journal::restore(int listFd, const JournalEntry& entry) const
{
    if (!writeAt(listFd, entry.oldEnd, entry.from, *m_calls) ||
        m_calls->ftruncate(listFd, static_cast<off_t>(entry.oldSize())) != 0 ||
        m_calls->fsync(listFd) != 0)
        return errno;
    return empty();
}

int Journal::record(const JournalEntry& entry) const
{
    // What an unfinished journal left goes first: the checksum covers the journal to its end.
    struct stat info {};
    if (m_calls->fstat(m_fd.get(), &info) != 0 ||
        (info.st_size != 0 && m_calls->ftruncate(m_fd.get(), 0) != 0) ||
        !writeAt(m_fd.get(), journalBytes(entry), 0, *m_calls) || m_calls->fsync(m_fd.get()) != 0)
        return errno;
    return 0;
}

int Journal::empty() const
{
    if (m_calls->ftruncate(m_fd.get(), 0) != 0 || m_calls->fsync(m_fd.get()) != 0)
        return errno;
    return 0;
}

} // namespace zorva
