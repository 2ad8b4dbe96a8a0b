// Opening and reading the list's file; its place, and why it could not be read or written.
#include "wordlist/list_file.h"

#include "wordlist/list_format.h"
#include "wordlist/lock_wait.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace zorva {
namespace {

// True when no directory entry at all stands at path: not even a dangling link, and not even a
// folder on the way (a file where a folder should be).
bool nothingAt(const std::filesystem::path& path, const SystemCalls& calls)
{
    if (errno != ENOENT && errno != ENOTDIR)
        return false;
    struct stat info {};
    return calls.fstatat(AT_FDCWD, path.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 &&
           (errno == ENOENT || errno == ENOTDIR);
}

// Under the lock, a whole journal for this list is put back into it by a reader who may write
// it; one who may not reads the list as the journal says it was.
void putRightByJournal(ListFile& file, const std::filesystem::path& path, const SystemCalls& calls)
{
    const auto place = placeOf(path, ListFile::State::Open, calls);
    if (!place)
        return;
    const Journal journal(place->folder.get(), place->name, file.info().st_uid, calls);
    auto entry = journal.entryFor(file.fd());
    if (!entry)
        return;
    if (journal.writable()) {
        const ListFile list = ListFile::forWriting(path, calls);
        if (list.state() == ListFile::State::Open && sameFile(list.fd(), file.fd(), calls) &&
            journal.restore(list.fd(), *entry) == 0 && file.lookAgain())
            return;
    }
    file.readAsWas(std::move(*entry));
}

} // namespace

ListFile::ListFile(const std::filesystem::path& path, const SystemCalls& calls)
    : ListFile(calls.openat(AT_FDCWD, path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC, 0), path,
               calls)
{
}

ListFile ListFile::forWriting(const std::filesystem::path& path, const SystemCalls& calls)
{
    return ListFile(
        calls.openat(AT_FDCWD, path.c_str(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0), path,
        calls);
}

ListFile::ListFile(int fd, const std::filesystem::path& path, const SystemCalls& calls)
    : m_calls(&calls), m_fd(fd, calls)
{
    if (fd < 0) {
        m_error = errno;
        m_state = nothingAt(path, calls) ? State::Missing : State::Unreadable;
        return;
    }
    if (calls.fstat(fd, &m_info) != 0) {
        m_error = errno;
        return;
    }
    if (!S_ISREG(m_info.st_mode))
        return; // Unreadable, with no error: not a file
    m_size = static_cast<std::size_t>(m_info.st_size);
    m_state = State::Open;
}

bool ListFile::lookAgain()
{
    if (m_calls->fstat(m_fd.get(), &m_info) != 0)
        return false;
    m_size = static_cast<std::size_t>(m_info.st_size);
    return true;
}

void ListFile::readAsWas(JournalEntry entry)
{
    m_size = entry.oldSize();
    m_asWas = std::move(entry);
}

std::optional<std::string> ListFile::read(std::size_t offset, std::size_t length,
                                          std::size_t room) const
{
    if (!m_asWas)
        return readAt(m_fd.get(), offset, length, *m_calls, room);
    // The file up to the journal's start, which the write never touched; the journal's bytes on.
    const std::size_t from = m_asWas->from;
    const std::size_t end = std::min(offset + length, m_asWas->oldSize());
    auto bytes = readAt(m_fd.get(), offset, offset < from ? std::min(end, from) - offset : 0,
                        *m_calls, room + length);
    if (bytes && end > from) {
        const std::size_t start = std::max(offset, from);
        bytes->append(m_asWas->oldEnd, start - from, end - start);
    }
    return bytes;
}

FileBytes readWhole(const ListFile& file)
{
    if (file.state() != ListFile::State::Open)
        return {file.state(), {}};
    auto bytes = file.read(0, file.size(), kTextRoom);
    if (!bytes)
        return {ListFile::State::Unreadable, {}};
    return {ListFile::State::Open, std::move(*bytes)};
}

// Whether two open descriptors are one file, told apart by device and inode.
bool sameFile(int one, int other, const SystemCalls& calls)
{
    struct stat a {};
    struct stat b {};
    return calls.fstat(one, &a) == 0 && calls.fstat(other, &b) == 0 && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
}

// Why a list could not be read, from its look.
Cause readCause(const ListFile& file)
{
    if (file.state() == ListFile::State::Missing)
        return Cause::Missing;
    if (file.state() == ListFile::State::Open)
        return Cause::Unknown; // opened, then a read failed
    switch (file.error()) {
    case 0: // opened, and not a regular file
        return S_ISDIR(file.info().st_mode) ? Cause::Folder : Cause::NotAFile;
    case ENOENT: // a link that leads nowhere
        return Cause::Missing;
    case EACCES:
    case EPERM:
        return Cause::ReadForbidden;
    case EISDIR:
        return Cause::Folder;
    case ENXIO: // a socket
        return Cause::NotAFile;
    default:
        return Cause::Unknown;
    }
}

// Why a list could not be written, from the error of the call that failed.
Cause writeCause(int error)
{
    switch (error) {
    case EACCES:
        return Cause::FolderForbidden;
    case ENOENT:
    case ENOTDIR:
        return Cause::FolderMissing;
    case ENOSPC:
    case EDQUOT:
        return Cause::DiskFull;
    case EROFS:
        return Cause::ReadOnlyDisk;
    default:
        return Cause::Unknown;
    }
}

// The place of the list that path names, its links resolved; for a missing list, where it is to
// be made, in the folder that path reaches. Nothing when there is no such place or its folder
// cannot be opened.
std::optional<Place> placeOf(const std::filesystem::path& path, ListFile::State state,
                             const SystemCalls& calls)
{
    std::error_code ec;
    std::filesystem::path real;
    if (state == ListFile::State::Open)
        real = std::filesystem::canonical(path, ec);
    else
        real = std::filesystem::canonical(path.has_parent_path() ? path.parent_path() : ".", ec) /
               path.filename();
    if (ec) {
        errno = ec.value();
        return std::nullopt;
    }
    Descriptor folder(
        calls.openat(AT_FDCWD, real.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0),
        calls);
    if (folder.get() < 0)
        return std::nullopt;
    return Place{std::move(folder), real.filename()};
}

// The list a writer is about to change: open for writing and locked, its name in its folder
// leading to it; or missing, with the place where it is to be made (none where there is no such

ReadList openToRead(const std::filesystem::path& path, const SystemCalls& calls,
                    std::chrono::milliseconds wait)
{
    const LockDeadline deadline(wait);
    for (int look = 0;; ++look) {
        ReadList list{ListFile(path, calls)};
        if (list.file.state() != ListFile::State::Open)
            return list;
        const LockResult locked = lockList(list.file.fd(), LOCK_SH, deadline, calls);
        list.busy =
            locked == LockResult::Busy || (locked == LockResult::Locked && !list.file.lookAgain());
        if (list.busy)
            return list;
        // Looked at again under the lock, as writers do: a list already replaced is not read.
        const ListFile again(path, calls);
        if (locked == LockResult::Locked && look < 3 && again.state() == ListFile::State::Open &&
            !sameFile(again.fd(), list.file.fd(), calls))
            continue;
        putRightByJournal(list.file, path, calls);
        return list;
    }
}

} // namespace zorva
