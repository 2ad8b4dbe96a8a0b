// Reading the dictionary file (only a regular file, only the size it had when opened) and the
// locked update.
#include "wordlist/dictionary.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace zorva {
namespace {

// A list file opened for reading through the path given, so that links are followed as the
// kernel follows them (its protection of links in shared folders included): without blocking (a
// FIFO), and only when it is a regular file (a device, a directory or a socket is refused).
class ListFile {
public:
    enum class State { Open, Missing, Unreadable };

    explicit ListFile(const std::filesystem::path& path)
        : m_fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC))
    {
        if (m_fd < 0) {
            m_state = nothingAt(path) ? State::Missing : State::Unreadable;
            return;
        }
        if (::fstat(m_fd, &m_info) != 0 || !S_ISREG(m_info.st_mode)) {
            m_state = State::Unreadable;
            return;
        }
        m_size = static_cast<std::size_t>(m_info.st_size);
        m_state = State::Open;
    }
    ListFile(ListFile&& other) noexcept
        : m_fd(std::exchange(other.m_fd, -1)), m_state(other.m_state), m_info(other.m_info),
          m_size(other.m_size)
    {
    }
    ListFile& operator=(ListFile&&) = delete;
    ListFile(const ListFile&) = delete;
    ListFile& operator=(const ListFile&) = delete;
    ~ListFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }

    State state() const { return m_state; }
    /// The size when opened: nothing beyond it is ever read.
    std::size_t size() const { return m_size; }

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
            const ssize_t n = ::pread(m_fd, bytes.data() + done, length - done,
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
    int fd() const { return m_fd; }
    const struct stat& info() const { return m_info; }

    /// Whether name in folder is this file, or still nothing for a missing one. Told apart by
    /// device and inode.
    bool isAt(int folder, const std::filesystem::path& name, const SystemCalls& calls) const
    {
        struct stat there {};
        if (calls.fstatat(folder, name.c_str(), &there, AT_SYMLINK_NOFOLLOW) != 0)
            return m_state == State::Missing && errno == ENOENT;
        return m_state == State::Open && there.st_dev == m_info.st_dev &&
               there.st_ino == m_info.st_ino;
    }

private:
    // True when no directory entry at all stands at path: not even a dangling link, and not
    // even a folder on the way (a file where a folder should be).
    static bool nothingAt(const std::filesystem::path& path)
    {
        if (errno != ENOENT && errno != ENOTDIR)
            return false;
        struct stat info {};
        return ::lstat(path.c_str(), &info) != 0 && (errno == ENOENT || errno == ENOTDIR);
    }

    int m_fd;
    State m_state = State::Unreadable;
    struct stat m_info {};
    std::size_t m_size = 0;
};

struct FileBytes {
    ListFile::State state;
    std::string bytes;
};

FileBytes readWhole(const ListFile& file, std::size_t room = 0)
{
    if (file.state() != ListFile::State::Open)
        return {file.state(), {}};
    auto bytes = file.read(0, file.size(), kTextRoom + room);
    if (!bytes)
        return {ListFile::State::Unreadable, {}};
    return {ListFile::State::Open, std::move(*bytes)};
}

FileBytes readWhole(const std::filesystem::path& path)
{
    return readWhole(ListFile(path));
}

// Where the list that path names stands now, its links resolved; for a missing list, where it is
// to be made, in the folder that path reaches. Nothing when there is no such place.
std::optional<std::filesystem::path> realPathOf(const std::filesystem::path& path,
                                                ListFile::State state)
{
    std::error_code ec;
    if (state == ListFile::State::Open) {
        auto real = std::filesystem::canonical(path, ec);
        return ec ? std::nullopt : std::optional(std::move(real));
    }
    const auto folder =
        std::filesystem::canonical(path.has_parent_path() ? path.parent_path() : ".", ec);
    return ec ? std::nullopt : std::optional(folder / path.filename());
}

// The list a writer is about to change, as it stands once the writers' lock is held.
struct HeldList {
    std::optional<ListFile> file;   // never empty once held
    std::optional<WriterLock> lock; // none where the folder cannot be locked: nothing is written
    std::filesystem::path real;     // the real file, in the locked folder
    std::optional<UpdateResult> failure;
};

// Looks at the list before it takes the lock, so that only a regular file's folder, or the
// folder where a missing list is to be made (mayCreate), is locked; then opens it again under
// the lock, as another writer may have renamed a new list into place, or made it, meanwhile.
// Under the lock, nothing but a change of links can make the path name another file than the
// one open reached.
HeldList holdList(const std::filesystem::path& path, bool mayCreate, const SystemCalls& calls)
{
    HeldList held;
    for (int look = 0; look < 4; ++look) {
        held.file.emplace(path);
        const auto state = held.file->state();
        if (state == ListFile::State::Unreadable ||
            (state == ListFile::State::Missing && !mayCreate)) {
            held.failure = UpdateResult::Unreadable;
            return held;
        }
        const auto real = realPathOf(path, state);
        if (!real) {
            if (state == ListFile::State::Open)
                held.failure = UpdateResult::Unreadable;
            return held; // no folder to make it in: it is read, nothing is written
        }
        if (held.lock && real->parent_path() == held.real.parent_path()) {
            held.real = *real;
            if (!held.file->isAt(held.lock->folder(), real->filename(), calls))
                held.failure = UpdateResult::Unreadable;
            return held;
        }
        held.lock.reset();
        WriterLock::Failure failure{};
        auto lock = WriterLock::acquire(real->parent_path(), calls, &failure);
        if (!lock) {
            if (failure == WriterLock::Failure::Busy)
                held.failure = UpdateResult::Busy;
            return held;
        }
        held.lock.emplace(std::move(*lock));
        held.real = *real;
    }
    held.failure = UpdateResult::Unreadable; // the list keeps moving under its links
    return held;
}

UpdateResult putInPlace(const HeldList& held, std::string_view bytes, bool create,
                        const SystemCalls& calls)
{
    std::optional<ReplacedList> old;
    if (!create)
        old = ReplacedList{held.file->fd(), held.file->info()};
    switch (replaceFileAtomically(*held.lock, held.real.filename(), bytes, old, calls)) {
    case WriteResult::Written:
        return UpdateResult::Written;
    case WriteResult::AccessNotKept:
        return UpdateResult::AccessNotKept;
    case WriteResult::Failed:
        break;
    }
    return UpdateResult::Unwritable;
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
    ListFile file(location().read);
    if (file.state() != ListFile::State::Open)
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
    FileBytes file = readWhole(location().read);
    if (file.state != ListFile::State::Open)
        return std::nullopt;
    return std::move(file.bytes);
}

std::optional<std::string> Dictionary::readText() const
{
    FileBytes file = readWhole(location().read);
    if (file.state != ListFile::State::Open)
        return std::nullopt;
    return joinedText(std::move(file.bytes));
}

UpdateResult Dictionary::update(const std::function<bool(std::string& text)>& change,
                                std::optional<std::string_view> initialText, std::size_t room) const
{
    const ListLocation where = location();
    const HeldList held = holdList(where.write, initialText || where.read != where.write, m_calls);
    if (held.failure)
        return *held.failure;
    // Without a lock (a folder that cannot be opened) the list is still read, so that a refused
    // word is told as such; nothing can be written there anyway.
    FileBytes file = readWhole(*held.file, room);
    bool create = false;
    if (file.state == ListFile::State::Missing && initialText) {
        file = {ListFile::State::Open, std::string(*initialText)};
        create = true;
    } else if (file.state == ListFile::State::Missing && where.read != where.write) {
        file = readWhole(where.read);
        create = true;
    }
    if (file.state != ListFile::State::Open)
        return UpdateResult::Unreadable;

    std::string text = joinedText(std::move(file.bytes));
    if (!change(text))
        return UpdateResult::Unchanged;
    if (!held.lock)
        return UpdateResult::Unwritable;
    return putInPlace(held, savedText(std::move(text)), create, m_calls);
}

UpdateResult Dictionary::create(std::string_view bytes) const
{
    const HeldList held = holdList(location().write, true, m_calls);
    if (held.failure)
        return *held.failure;
    if (held.file->state() == ListFile::State::Open)
        return UpdateResult::Unchanged;
    if (!held.lock)
        return UpdateResult::Unwritable;
    return putInPlace(held, bytes, true, m_calls);
}

} // namespace zorva
