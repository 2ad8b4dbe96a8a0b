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

    /// The real file's path: the path given with its links resolved, when it names the very file
    /// that open reached. Nothing when it names another one: a link changed meanwhile, or one
    /// that the kernel did not follow as the resolution did. For a missing list, where it is to
    /// be made: in the folder that the path given reaches.
    std::optional<std::filesystem::path> realPath(const std::filesystem::path& given) const
    {
        if (m_state == State::Open)
            return resolvedAs(given, m_info);
        const std::filesystem::path folder = given.has_parent_path() ? given.parent_path() : ".";
        const int fd = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            return std::nullopt;
        struct stat reached {};
        const bool known = ::fstat(fd, &reached) == 0;
        ::close(fd);
        auto real = known ? resolvedAs(folder, reached) : std::nullopt;
        return real ? std::optional(*real / given.filename()) : std::nullopt;
    }

    /// Whether path still names this file, or still nothing for a missing one (no other writer
    /// put a file there since).
    bool isStillAt(const std::filesystem::path& path) const
    {
        struct stat there {};
        if (::lstat(path.c_str(), &there) != 0)
            return m_state == State::Missing && errno == ENOENT;
        return m_state == State::Open && sameFile(there, m_info);
    }

private:
    static bool sameFile(const struct stat& a, const struct stat& b)
    {
        return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
    }

    // True when no directory entry at all stands at path: not even a dangling link, and not
    // even a folder on the way (a file where a folder should be).
    static bool nothingAt(const std::filesystem::path& path)
    {
        if (errno != ENOENT && errno != ENOTDIR)
            return false;
        struct stat info {};
        return ::lstat(path.c_str(), &info) != 0 && (errno == ENOENT || errno == ENOTDIR);
    }

    static std::optional<std::filesystem::path> resolvedAs(const std::filesystem::path& given,
                                                           const struct stat& reached)
    {
        std::error_code ec;
        std::filesystem::path real = std::filesystem::canonical(given, ec);
        struct stat there {};
        if (ec || ::lstat(real.c_str(), &there) != 0 || !sameFile(there, reached))
            return std::nullopt;
        // Its folder gets the lock: only a regular file or a folder may, never a device.
        if (!S_ISREG(there.st_mode) && !S_ISDIR(there.st_mode))
            return std::nullopt;
        return real;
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

// The list a writer is about to change, as it stands once the writers' lock is held.
struct HeldList {
    std::optional<ListFile> file;   // never empty once held
    std::optional<WriterLock> lock; // none where no lock file can be made: nothing is written
    std::filesystem::path real;     // the real file, whose folder holds the lock
    std::optional<UpdateResult> failure;
};

// Looks at the list before it takes the lock, so that a lock file is only ever made beside a
// regular file, or where a missing list is to be made (mayCreate); and again once it holds it, as
// another writer may have replaced the list, or made it, meanwhile.
HeldList holdList(const std::filesystem::path& path, std::chrono::milliseconds timeout,
                  bool mayCreate)
{
    HeldList held;
    for (int look = 0; look < 4; ++look) {
        held.file.emplace(path);
        const auto state = held.file->state();
        const auto real =
            state == ListFile::State::Unreadable ? std::nullopt : held.file->realPath(path);
        if (state == ListFile::State::Unreadable || (state == ListFile::State::Open && !real) ||
            (state == ListFile::State::Missing && !mayCreate)) {
            held.failure = UpdateResult::Unreadable;
            return held;
        }
        if (held.lock && real == held.real)
            return held; // looked at again under the lock
        held.lock.reset();
        if (!real)
            return held; // no folder to make it in: it is read, nothing is written
        WriterLock::Failure failure{};
        auto lock = WriterLock::acquire(*real, timeout, &failure);
        if (!lock) {
            if (failure == WriterLock::Failure::TimedOut)
                held.failure = UpdateResult::Unwritable;
            return held;
        }
        held.lock.emplace(std::move(*lock));
        held.real = *real;
        if (held.file->isStillAt(held.real))
            return held;
    }
    held.failure = UpdateResult::Unreadable; // the list keeps moving under its links
    return held;
}

// Once the lock is held: lets a test fail or stop the writer there, then clears what a writer
// that died left beside the list.
bool beginWrites(const HeldList& held, const FaultHook& faultHook)
{
    if (faultHook && !faultHook(WriteStep::Lock))
        return false;
    removeLeftoverTemporaries(held.real);
    return true;
}

UpdateResult putInPlace(const HeldList& held, std::string_view bytes, bool create,
                        const FaultHook& faultHook, const SystemCalls& calls)
{
    return replaceFileAtomically(held.real, bytes, create, faultHook, calls) == WriteResult::Written
               ? UpdateResult::Written
               : UpdateResult::Unwritable;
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
    ++m_readPasses;
    FileBytes file = readWhole(location().read);
    if (file.state != ListFile::State::Open)
        return std::nullopt;
    return std::move(file.bytes);
}

std::optional<std::string> Dictionary::readText() const
{
    ++m_readPasses;
    FileBytes file = readWhole(location().read);
    if (file.state != ListFile::State::Open)
        return std::nullopt;
    return joinedText(std::move(file.bytes));
}

UpdateResult Dictionary::update(const std::function<bool(std::string& text)>& change,
                                std::optional<std::string_view> initialText, std::size_t room) const
{
    const ListLocation where = location();
    const HeldList held =
        holdList(where.write, m_lockTimeout, initialText || where.read != where.write);
    if (held.failure)
        return *held.failure;
    // Without a lock (a folder where no lock file can be made) the list is still read, so that
    // a refused word is told as such; nothing can be written there anyway.
    if (held.lock && !beginWrites(held, m_faultHook))
        return UpdateResult::Unwritable;

    ++m_readPasses;
    FileBytes file = readWhole(*held.file, room);
    bool create = false;
    if (file.state == ListFile::State::Missing && initialText) {
        file = {ListFile::State::Open, std::string(*initialText)};
        create = true;
    } else if (file.state == ListFile::State::Missing && where.read != where.write) {
        ++m_readPasses;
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
    return putInPlace(held, savedText(std::move(text)), create, m_faultHook, m_calls);
}

UpdateResult Dictionary::create(std::string_view bytes) const
{
    const HeldList held = holdList(location().write, m_lockTimeout, true);
    if (held.failure)
        return *held.failure;
    if (held.file->state() == ListFile::State::Open)
        return UpdateResult::Unchanged;
    if (!held.lock || !beginWrites(held, m_faultHook))
        return UpdateResult::Unwritable;
    return putInPlace(held, bytes, true, m_faultHook, m_calls);
}

} // namespace zorva
