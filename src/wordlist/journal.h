// The rollback journal of a write in place: before the list changes in place, the bytes about to
// change go into a file beside it, synced; the list is then written and synced; emptying the
// journal is the commit. Whoever next holds the list's lock and finds a whole journal for this list
// puts the old bytes back, or reads the list as the journal says it was.
#pragma once

#include "wordlist/system_calls.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace zorva {

/// The journal's name beside the list named listName: ".NAME.zorva-journal".
std::string journalNameOf(std::string_view listName);

/// What a journal holds: the list's bytes from `from` to its old end, as they were before the
/// write, and what tells its list from any other: its inode, and a hash of the bytes before `from`,
/// which the write never touches.
struct JournalEntry {
    std::uint64_t inode = 0;
    std::size_t from = 0;
    std::uint64_t startHash = 0;
    std::string oldEnd;

    std::size_t oldSize() const { return from + oldEnd.size(); }
};

/// The entry of a write that turns old into content in the list of that inode; from is the first
/// byte that changes.
JournalEntry journalEntryOf(std::uint64_t inode, std::string_view old, std::string_view content);

/// The journal's bytes: a header, the old bytes, and a checksum of all that.
std::string journalBytes(const JournalEntry& entry);

/// The entry that bytes hold when they are a whole journal (its checksum right); nothing for an
/// empty journal, or one whose writing never ended.
std::optional<JournalEntry> parseJournal(std::string_view bytes);

/// The hash of a list's start, as an entry keeps it.
std::uint64_t startHashOf(std::string_view start);

/// The journal of a list, open: for reading and, when the user may, for writing.
class Journal {
public:
    /// Opens the journal beside the list named listName in folder; a journal owned by anyone but
    /// the list's owner is none. writable() tells whether it opened for writing.
    Journal(int folder, std::string_view listName, uid_t listOwner, const SystemCalls& calls);

    bool exists() const { return m_fd.get() >= 0; }
    bool writable() const { return m_writable; }

    /// The whole entry it holds for the list open as listFd (that inode, and the same start),
    /// or nothing: empty, unfinished, or another list's.
    std::optional<JournalEntry> entryFor(int listFd) const;

    /// Puts the old bytes back into the list and syncs it, then empties the journal. 0, or the
    /// errno of the call that failed (the journal then stays, for the next one to try).
    int restore(int listFd, const JournalEntry& entry) const;

    /// Writes entry and syncs it: the list may be written once this returns 0 (else an errno).
    int record(const JournalEntry& entry) const;

    /// Empties the journal and syncs it: the commit. 0 or an errno.
    int empty() const;

private:
    const SystemCalls* m_calls;
    Descriptor m_fd;
    bool m_writable = false;
};

} // namespace zorva
