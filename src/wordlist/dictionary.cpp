// Reading the dictionary file (only a regular file, only the size it had once locked) and the
// locked update, which puts the new list in place by a rename or in place.
#include "wordlist/dictionary.h"

#include "wordlist/atomic_file.h"
#include "wordlist/in_place.h"
#include "wordlist/lock_wait.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace zorva {
namespace {

// A list file opened through the path given, so that links are followed as the kernel follows
// them (its protection of links in shared folders included): without blocking (a FIFO), and only
// when it is a regular file (a device, a directory or a socket is refused).
class ListFile {
public:
    enum class State { Open, Missing, Unreadable };

    /// For reading.
    ListFile(const std::filesystem::path& path, const SystemCalls& calls)
        : ListFile(calls.openat(AT_FDCWD, path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC, 0), path,
                   calls)
    {
    }

    /// For reading and writing: what a writer needs, to take the writers' lock, and the test of
    /// whether this user may change the list at all.
    static ListFile forWriting(const std::filesystem::path& path, const SystemCalls& calls)
    {
        return ListFile(
            calls.openat(AT_FDCWD, path.c_str(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0),
            path, calls);
    }

    State state() const { return m_state; }
    /// Why the open failed (errno), or 0.
    int error() const { return m_error; }
    /// The size when opened, or when last looked at again: nothing beyond it is ever read.
    std::size_t size() const { return m_size; }

    /// Takes the size afresh, once the lock is held: a writer may have rewritten the file in
    /// place since it was opened. False when the system cannot tell it.
    bool lookAgain()
    {
        if (m_calls->fstat(m_fd.get(), &m_info) != 0)
            return false;
        m_size = static_cast<std::size_t>(m_info.st_size);
        return true;
    }

    /// Bytes [offset, offset + length) of the file; nothing on a read error. Fewer bytes when
    /// the file shrank meanwhile.
    std::optional<std::string> read(std::size_t offset, std::size_t length,
                                    std::size_t room = 0) const
    {
        std::string bytes;
        bytes.reserve(length + room);
        bytes.resize(length);
        std::size_t done = 0;
        while (done < length) {
            const ssize_t n = m_calls->pread(m_fd.get(), bytes.data() + done, length - done,
                                             static_cast<off_t>(offset + done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return std::nullopt;
            if (n == 0)
                break;
            done += static_cast<std::size_t>(n);
        }
        bytes.resize(done);
        return bytes;
    }

    /// The descriptor and status of the file open (state Open).
    int fd() const { return m_fd.get(); }
    const struct stat& info() const { return m_info; }

private:
    ListFile(int fd, const std::filesystem::path& path, const SystemCalls& calls)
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

    // True when no directory entry at all stands at path: not even a dangling link, and not
    // even a folder on the way (a file where a folder should be).
    static bool nothingAt(const std::filesystem::path& path, const SystemCalls& calls)
    {
        if (errno != ENOENT && errno != ENOTDIR)
            return false;
        struct stat info {};
        return calls.fstatat(AT_FDCWD, path.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 &&
               (errno == ENOENT || errno == ENOTDIR);
    }

    const SystemCalls* m_calls;
    Descriptor m_fd;
    State m_state = State::Unreadable;
    int m_error = 0;
    struct stat m_info {};
    std::size_t m_size = 0;
};

struct FileBytes {
    ListFile::State state;
    std::string bytes;
};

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

// Where a list stands or is to be made: its folder, open, and its name there.
struct Place {
    Descriptor folder;
    std::string name;
};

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
// place: it is read, and nothing is written).
struct HeldList {
    std::optional<ListFile> file;
    std::optional<Place> place;
    std::optional<UpdateResult> failure;
    Cause cause = Cause::Unknown; // why it failed, or why a missing list has no place
};

// Opens the list for writing and locks it, within one deadline; then, under the lock, opens its
// name again, as another writer may have put a new list in its place meanwhile: that one is then
// looked at and locked in turn. An open, not a stat, as a stat over NFS may answer from the
// client's cache. A list that is missing takes no lock (there is nothing to lock): it is made
// with a link, which never replaces a list made meanwhile.
HeldList holdList(const std::filesystem::path& path, bool mayCreate, const SystemCalls& calls)
{
    HeldList held;
    const LockDeadline deadline(kLockTimeout);
    while (!deadline.passed()) {
        ListFile look(path, calls);
        if (look.state() == ListFile::State::Unreadable ||
            (look.state() == ListFile::State::Missing && !mayCreate)) {
            held.failure = UpdateResult::Unreadable;
            held.cause = readCause(look);
            return held;
        }
        if (look.state() == ListFile::State::Missing) {
            held.place = placeOf(path, look.state(), calls);
            if (!held.place)
                held.cause = writeCause(errno);
            held.file.emplace(std::move(look));
            return held;
        }
        ListFile list = ListFile::forWriting(path, calls);
        if (list.state() != ListFile::State::Open && list.error() == ENOENT)
            continue; // gone meanwhile
        if (list.error() == EACCES || list.error() == EPERM ||
            (list.state() == ListFile::State::Open && (list.info().st_mode & 0222) == 0)) {
            // Only a user who may write the list changes it; and a list made read-only on
            // purpose stays as it is, even for a user whom the system would let through.
            held.failure = UpdateResult::NotAllowed;
            return held;
        }
        if (list.state() != ListFile::State::Open) {
            held.failure = list.error() == 0 ? UpdateResult::Unreadable : UpdateResult::Unwritable;
            held.cause = list.error() == 0 ? readCause(list) : writeCause(list.error());
            return held;
        }
        switch (lockList(list.fd(), LOCK_EX, deadline, calls)) {
        case LockResult::Locked:
            if (!list.lookAgain()) {
                held.failure = UpdateResult::Unreadable;
                return held;
            }
            break;
        case LockResult::Busy:
            held.failure = UpdateResult::Busy;
            return held;
        case LockResult::NoLockService:
            held.failure = UpdateResult::NoLockService;
            return held;
        case LockResult::Failed:
            held.failure = UpdateResult::Unwritable;
            held.cause = writeCause(errno);
            return held;
        }
        auto place = placeOf(path, list.state(), calls);
        if (!place) {
            held.failure = UpdateResult::Unwritable;
            held.cause = writeCause(errno);
            return held;
        }
        const Descriptor there(calls.openat(place->folder.get(), place->name.c_str(),
                                            O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0),
                               calls);
        if (there.get() >= 0 && sameFile(there.get(), list.fd(), calls)) {
            held.file.emplace(std::move(list));
            held.place = std::move(place);
            return held;
        }
        // When the path still leads to the locked file, the path and the name it resolves to
        // are two files (a link changed, or a name the kernel made up): nothing is written.
        // Otherwise another list stands there now, and that one is locked in turn.
        const ListFile again(path, calls);
        if (again.state() == ListFile::State::Open && sameFile(again.fd(), list.fd(), calls)) {
            held.failure = UpdateResult::Unreadable;
            return held;
        }
    }
    held.failure = UpdateResult::Busy;
    return held;
}

UpdateResult resultOf(WriteResult written)
{
    switch (written) {
    case WriteResult::Written:
        return UpdateResult::Written;
    case WriteResult::Exists:
        return UpdateResult::Unchanged;
    case WriteResult::Failed:
    case WriteResult::NotByRename:
        break;
    }
    return UpdateResult::Unwritable;
}

// A list open for reading, under the readers' shared lock, so that no rewrite in place is seen
// half done. Where no lock can be had but for another's (no lock service, a read-only share, a
// file system without locks), the list is read all the same: nothing would ever lock it there.
struct ReadList {
    ListFile file;
    bool busy = false; // writers held it past the deadline: nothing may be read
};

ReadList openToRead(const std::filesystem::path& path, const SystemCalls& calls,
                    std::chrono::milliseconds wait = kLockTimeout)
{
    ReadList list{ListFile(path, calls)};
    if (list.file.state() != ListFile::State::Open)
        return list;
    const LockResult locked = lockList(list.file.fd(), LOCK_SH, LockDeadline(wait), calls);
    list.busy = locked == LockResult::Busy;
    if (locked == LockResult::Locked && !list.file.lookAgain())
        list.busy = true;
    return list;
}

} // namespace

Dictionary::Dictionary(std::filesystem::path path)
    : m_locate([path = std::move(path)] {
          return ListLocation{path, path};
      })
{
}

Dictionary::Dictionary(std::function<ListLocation()> locate) : m_locate(std::move(locate)) {}

ListLocation Dictionary::location() const
{
    return m_locate();
}

std::int32_t Dictionary::slotCount() const
{
    // Taken each time the window comes to the front: it never keeps the window waiting.
    const ReadList list = openToRead(location().read, m_calls, std::chrono::milliseconds(0));
    const ListFile& file = list.file;
    if (file.state() != ListFile::State::Open || list.busy)
        return 0;
    // Only the last marked line matters: read a window at the end, and a larger one while it
    // holds no whole marked line. The first line of a window may be cut, so it is never taken
    // unless the window starts the file; there the list starts where every reader starts it.
    for (std::size_t window = 4096;; window *= 4) {
        const std::size_t offset = file.size() > window ? file.size() - window : 0;
        const auto bytes = file.read(offset, file.size() - offset);
        if (!bytes)
            return 0;
        std::string_view text = *bytes;
        if (offset == 0)
            text.remove_prefix(listStart(text));
        if (const auto line = lastMarkedLine(text, offset == 0))
            return markerNumber(*line);
        if (offset == 0)
            return 0;
    }
}

std::optional<std::string> Dictionary::readBytes() const
{
    const ReadList list = openToRead(location().read, m_calls);
    if (list.busy) {
        m_cause = Cause::Busy;
        return std::nullopt;
    }
    FileBytes file = readWhole(list.file);
    if (file.state != ListFile::State::Open) {
        m_cause = readCause(list.file);
        return std::nullopt;
    }
    return std::move(file.bytes);
}

UpdateResult Dictionary::update(const std::function<bool(std::string& bytes)>& change,
                                std::optional<std::string_view> initialText) const
{
    const ListLocation where = location();
    const bool mayCreate = initialText || where.read != where.write;
    // A missing list that another writer makes meanwhile is looked at again, and changed as it
    // then stands; a few times at most.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const HeldList held = holdList(where.write, mayCreate, m_calls);
        m_cause = held.cause;
        if (held.failure)
            return *held.failure;
        // Where a missing list cannot be made, the list is still read, so that a refused word is
        // told as such; nothing can be written there anyway.
        FileBytes file = readWhole(*held.file);
        const bool create = file.state == ListFile::State::Missing;
        if (create && initialText) {
            file = {ListFile::State::Open, std::string(*initialText)};
        } else if (create && where.read != where.write) {
            const ReadList shipped = openToRead(where.read, m_calls);
            file = readWhole(shipped.file);
            m_cause = readCause(shipped.file);
        } else {
            m_cause = readCause(*held.file);
        }
        if (file.state != ListFile::State::Open)
            return UpdateResult::Unreadable;

        if (!change(file.bytes))
            return UpdateResult::Unchanged;
        if (!held.place) {
            m_cause = held.cause;
            return UpdateResult::Unwritable;
        }
        std::optional<ReplacedList> old;
        if (!create)
            old = ReplacedList{held.file->fd(), held.file->info()};
        WriteResult written = replaceFileAtomically(held.place->folder.get(), held.place->name,
                                                    file.bytes, old, m_calls);
        if (written == WriteResult::NotByRename) {
            const auto before = held.file->read(0, held.file->size());
            written = before ? rewriteInPlace(held.file->fd(), *before, file.bytes, m_calls)
                             : WriteResult::Failed;
        }
        m_cause = writeCause(errno);
        if (written != WriteResult::Exists)
            return resultOf(written);
    }
    return UpdateResult::Unwritable;
}

std::vector<Dictionary::LeftTemporary> Dictionary::leftTemporaries() const
{
    std::vector<LeftTemporary> left;
    std::error_code ec;
    const auto real = std::filesystem::canonical(location().read, ec);
    if (ec)
        return left;
    const std::string listName = real.filename();
    const auto now = std::filesystem::file_time_type::clock::now();
    for (const auto& entry : std::filesystem::directory_iterator(real.parent_path(), ec)) {
        const std::string name = entry.path().filename();
        if (!isTemporaryOf(name, listName))
            continue;
        const auto written = entry.last_write_time(ec);
        left.push_back(
            {name, ec ? std::chrono::seconds(0)
                      : std::chrono::duration_cast<std::chrono::seconds>(now - written)});
    }
    std::sort(left.begin(), left.end(),
              [](const auto& a, const auto& b) { return a.name < b.name; });
    return left;
}

std::optional<LocalLocks> Dictionary::localLocks() const
{
    struct stat info {};
    if (m_calls.fstatat(AT_FDCWD, location().read.c_str(), &info, 0) != 0)
        return std::nullopt;
    const ListFile mounts("/proc/self/mountinfo", m_calls);
    if (mounts.state() != ListFile::State::Open)
        return std::nullopt;
    // A file of the proc file system tells its size as 0: it is read until it ends.
    std::string text;
    while (const auto piece = mounts.read(text.size(), 65536)) {
        if (piece->empty())
            break;
        text += *piece;
    }
    return localLocksOf(text, info.st_dev);
}

UpdateResult Dictionary::create(std::string_view bytes) const
{
    const std::filesystem::path path = location().write;
    const ListFile look(path, m_calls);
    if (look.state() == ListFile::State::Open)
        return UpdateResult::Unchanged;
    if (look.state() == ListFile::State::Unreadable) {
        m_cause = readCause(look);
        return UpdateResult::Unreadable;
    }
    const auto place = placeOf(path, look.state(), m_calls);
    if (!place) {
        m_cause = writeCause(errno);
        return UpdateResult::Unwritable;
    }
    // A list made meanwhile, here or on another machine, stands: it is kept (Unchanged).
    const WriteResult written =
        replaceFileAtomically(place->folder.get(), place->name, bytes, std::nullopt, m_calls);
    m_cause = writeCause(errno);
    return resultOf(written);
}

} // namespace zorva
