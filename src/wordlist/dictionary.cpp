// Reading the dictionary file (only a regular file, only the size it had when opened) and the
// locked update.
#include "wordlist/dictionary.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zorva {
namespace {

constexpr std::string_view kCrLf = "\r\n";

// A list file opened for reading: without blocking (a FIFO), and only when it is a regular file
// (a device, a directory or a socket is refused).
class ListFile {
public:
    enum class State { Open, Missing, Unreadable };

    explicit ListFile(const std::filesystem::path& path)
        : m_fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC))
    {
        if (m_fd < 0) {
            m_state = errno == ENOENT ? State::Missing : State::Unreadable;
            return;
        }
        struct stat info {};
        if (::fstat(m_fd, &info) != 0 || !S_ISREG(info.st_mode)) {
            m_state = State::Unreadable;
            return;
        }
        m_size = static_cast<std::size_t>(info.st_size);
        m_state = State::Open;
    }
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

private:
    int m_fd;
    State m_state = State::Unreadable;
    std::size_t m_size = 0;
};

struct FileBytes {
    ListFile::State state;
    std::string bytes;
};

FileBytes readWhole(const std::filesystem::path& path)
{
    ListFile file(path);
    if (file.state() != ListFile::State::Open)
        return {file.state(), {}};
    auto bytes = file.read(0, file.size(), kTextRoom);
    if (!bytes)
        return {ListFile::State::Unreadable, {}};
    return {ListFile::State::Open, std::move(*bytes)};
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

bool Dictionary::scan(const std::function<bool(std::string_view line)>& visit) const
{
    ++m_readPasses;
    const FileBytes file = readWhole(location().read);
    if (file.state != ListFile::State::Open)
        return false;
    LineReader reader(std::string_view(file.bytes).substr(listStart(file.bytes)));
    while (const auto line = reader.next()) {
        if (!visit(line->text))
            break;
    }
    return true;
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
                                std::optional<std::string_view> initialText) const
{
    const ListLocation where = location();
    const std::filesystem::path list = realFile(where.write);

    WriterLock::Failure failure{};
    auto lock = WriterLock::acquire(list, m_lockTimeout, &failure);
    if (lock && m_faultHook && !m_faultHook(WriteStep::Lock))
        return UpdateResult::Unwritable;
    if (!lock && failure == WriterLock::Failure::TimedOut)
        return UpdateResult::Unwritable;
    // Without a lock (a folder where no lock file can be made) the list is still read, so that
    // a refused word is told as such; nothing can be written there anyway.
    if (lock)
        removeLeftoverTemporaries(list);

    ++m_readPasses;
    FileBytes file = readWhole(list);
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
    if (!lock)
        return UpdateResult::Unwritable;
    text += kCrLf;
    return replaceFileAtomically(list, text, create, m_faultHook, m_calls) == WriteResult::Written
               ? UpdateResult::Written
               : UpdateResult::Unwritable;
}

} // namespace zorva
