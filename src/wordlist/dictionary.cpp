// The dictionary's front: each operation opens the list, reads or writes it, and closes it; the
// file's reading is in list_file, the writer in list_writer.
#include "wordlist/dictionary.h"

#include "wordlist/atomic_file.h"
#include "wordlist/journal.h"
#include "wordlist/list_file.h"
#include "wordlist/list_writer.h"
#include "wordlist/lock_wait.h"
#include "wordlist/write_choice.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace zorva {
namespace {

UpdateResult resultOf(WriteResult written)
{
    switch (written) {
    case WriteResult::Written:
        return UpdateResult::Written;
    case WriteResult::Exists:
        return UpdateResult::Unchanged;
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
    const ReadList list = openToRead(location().read, m_calls, m_lockWait);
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
        const HeldList held = holdList(where.write, mayCreate, m_lockWait, m_calls);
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
            const ReadList shipped = openToRead(where.read, m_calls, m_lockWait);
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
        const WriteOutcome written = writeList(held, file.bytes, m_calls);
        m_cause = writeCause(written.error);
        if (written.result != WriteResult::Exists)
            return resultOf(written.result);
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

Dictionary::Protection Dictionary::protection() const
{
    const std::filesystem::path path = location().read;
    const ListFile list(path, m_calls);
    const auto place = placeOf(path, list.state(), m_calls);
    if (list.state() != ListFile::State::Open || !place)
        return Protection::NotShared;
    const Journal journal(place->folder.get(), place->name, list.info(), m_calls);
    if (journal.entryFor(list.fd()))
        return Protection::Interrupted;
    if (!othersMayWrite(list.info().st_mode, aclKindOf(list.fd(), m_calls)))
        return Protection::NotShared;
    return journal.exists() ? Protection::Journal : Protection::NoJournal;
}

std::string Dictionary::journalName() const
{
    std::error_code ec;
    const auto real = std::filesystem::canonical(location().read, ec);
    return journalNameOf((ec ? location().read : real).filename().string());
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
    const WriteOutcome written = writeNewList(*place, bytes, m_calls);
    m_cause = writeCause(written.error);
    return resultOf(written.result);
}

} // namespace zorva
