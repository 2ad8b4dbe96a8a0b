// The list's file as its readers and writers open it: only a regular file, only the size it had
// once locked, read as a whole journal beside it says it was; where it stands and why it could
// not be read or written.
#pragma once

#include "wordlist/journal.h"
#include "wordlist/list_results.h"
#include "wordlist/system_calls.h"

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/stat.h>

namespace zorva {

/// A list file opened through the path given, so that links are followed as the kernel follows
/// them (its protection of links in shared folders included): without blocking (a FIFO), and only
/// when it is a regular file (a device, a directory or a socket is refused).
class ListFile {
public:
    enum class State { Open, Missing, Unreadable };

    /// For reading.
    ListFile(const std::filesystem::path& path, const SystemCalls& calls);

    /// For reading and writing: what a writer needs, to take the writers' lock, and the test of
    /// whether this user may change the list at all.
    static ListFile forWriting(const std::filesystem::path& path, const SystemCalls& calls);

    State state() const { return m_state; }
    /// Why the open failed (errno), or 0.
    int error() const { return m_error; }
    /// The size when opened, or when last looked at again: nothing beyond it is ever read.
    std::size_t size() const { return m_size; }

    /// Takes the size afresh, once the lock is held: a writer may have rewritten the file in
    /// place since it was opened. False when the system cannot tell it.
    bool lookAgain();

    /// From now on, reads give the list as the journal's entry says it was (a reader who may not
    /// put it back).
    void readAsWas(JournalEntry entry);

    /// Bytes [offset, offset + length) of the file, with room for `room` more; nothing on a read
    /// error. Fewer bytes when the file shrank meanwhile.
    std::optional<std::string> read(std::size_t offset, std::size_t length,
                                    std::size_t room = 0) const;

    /// The descriptor and status of the file open (state Open).
    int fd() const { return m_fd.get(); }
    const struct stat& info() const { return m_info; }

private:
    ListFile(int fd, const std::filesystem::path& path, const SystemCalls& calls);

    const SystemCalls* m_calls;
    Descriptor m_fd;
    State m_state = State::Unreadable;
    int m_error = 0;
    struct stat m_info {};
    std::size_t m_size = 0;
    std::optional<JournalEntry> m_asWas;
};

/// A list's bytes, when it could be read.
struct FileBytes {
    ListFile::State state;
    std::string bytes;
};

/// The whole file, with room for kTextRoom more bytes.
FileBytes readWhole(const ListFile& file);

/// Whether two open descriptors are one file, told apart by device and inode.
bool sameFile(int one, int other, const SystemCalls& calls);

/// Why a list could not be read, from its look.
Cause readCause(const ListFile& file);

/// Why a list could not be written, from the error of the call that failed.
Cause writeCause(int error);

/// Where a list stands or is to be made: its folder, open, and its name there.
struct Place {
    Descriptor folder;
    std::string name;
};

/// The place of the list that path names, its links resolved; for a missing list, where it is to
/// be made, in the folder that path reaches. Nothing (errno set) when there is no such place or
/// its folder cannot be opened.
std::optional<Place> placeOf(const std::filesystem::path& path, ListFile::State state,
                             const SystemCalls& calls);

/// A list open for reading, under the readers' shared lock, so that no rewrite in place is seen
/// half done; the list that the path leads to once the lock is held (a writer may have put a new
/// one in its place meanwhile), read as a whole journal says it was. Where no lock can be had but
/// for another's (no lock service, a read-only share, a file system without locks), the list is
/// read all the same: nothing would ever lock it there.
struct ReadList {
    ListFile file;
    bool busy = false; ///< writers held it past the deadline: nothing may be read
};

ReadList openToRead(const std::filesystem::path& path, const SystemCalls& calls,
                    std::chrono::milliseconds wait);

} // namespace zorva
