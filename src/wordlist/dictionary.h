// The dictionary file "dico.txt": reading it and the one way it is changed. Only this folder
// touches the file; its format is in list_format.h.
#pragma once

#include "wordlist/list_format.h"
#include "wordlist/list_results.h"
#include "wordlist/lock_wait.h"
#include "wordlist/mount_locks.h"
#include "wordlist/system_calls.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zorva {

/// Which file a list operation reads and which it writes. They differ only when the player's
/// own list could not be created: the shipped list is then read, and writes name the player's.
struct ListLocation {
    std::filesystem::path read;
    std::filesystem::path write;
};

/// The dictionary file. Every operation opens the file, reads or writes it and closes it again;
/// nothing of the list is kept between operations. Readers share the lock on the list and read
/// only a regular file, never more than the size it had once locked; a writer holds it alone.
class Dictionary {
public:
    /// One fixed file: read == write.
    explicit Dictionary(std::filesystem::path path);
    /// The file chosen afresh on every operation.
    explicit Dictionary(std::function<ListLocation()> locate);

    /// What the next operation uses.
    ListLocation location() const;

    /// The slot count (see slotCountOf), read from the end of the file. 0, silently, when the
    /// file cannot be read or is not a regular file, or a writer holds it: this never waits.
    std::int32_t slotCount() const;

    /// The file's bytes as they stand, for a report that numbers its lines as an editor does;
    /// nothing when it cannot be read.
    std::optional<std::string> readBytes() const;

    /// Holds the writers' lock (waits in turn, at most the lock wait), reads the file's bytes, lets
    /// change turn them into the bytes to save, and when change returns true writes those before
    /// letting the lock go.
    /// The list is opened for writing through the path given, links followed as the kernel
    /// follows them: a user who may not write it is refused (NotAllowed) before anything is read.
    /// The lock is taken on the list itself, and its name is opened again under it, so that a
    /// list another writer put in its place meanwhile is the one changed. When the file does not
    /// exist and initialText is given, the text starts as initialText and the write creates the
    /// file (0644 less the umask), never over a list made meanwhile: that one is then read and
    /// changed, and change is called again (in a setgid folder, the folder's group may read and
    /// write it). The bytes are read with room for kTextRoom more, so that a change adding a few
    /// words copies nothing. The new list replaces the old by a rename where that keeps the
    /// list's owner, group, mode and ACL (the writer owns it, or is root, and may make a file in
    /// its folder), and is written in place otherwise.
    UpdateResult update(const std::function<bool(std::string& bytes)>& change,
                        std::optional<std::string_view> initialText = std::nullopt) const;

    /// Makes the file to be written with these bytes, unless a file stands there already, or
    /// is made meanwhile, which is kept as it is (Unchanged). Unwritable when it cannot be
    /// made, Unreadable when something that is not a list stands there.
    UpdateResult create(std::string_view bytes) const;

    /// What writers that died left beside the list read: each temporary's name, and how long ago
    /// it was last written. Nothing is removed: a live writer on another machine may own one.
    struct LeftTemporary {
        std::string name;
        std::chrono::seconds age;
    };
    std::vector<LeftTemporary> leftTemporaries() const;

    /// How the list read stands against a write in place that dies: others may not write it
    /// (NotShared), or its journal stands beside it (Journal), or none does (NoJournal: made by
    /// the owner's next write), or a writer died and its journal holds the list as it was
    /// (Interrupted: the next to hold the lock puts it back).
    enum class Protection { NotShared, Journal, NoJournal, Interrupted };
    Protection protection() const;

    /// The journal's name beside the list read.
    std::string journalName() const;

    /// The NFS mount of the list read, when it keeps its locks on each machine.
    std::optional<LocalLocks> localLocks() const;

    /// Lets a test watch, fail or stop at the system calls of the next reads and writes.
    void setSystemCalls(SystemCalls calls) { m_calls = madeAgainWhenInterrupted(std::move(calls)); }

    /// How long the next reads and writes wait for the others (kLockTimeout unless a test that
    /// must not sit out the real wait gives a shorter one).
    void setLockWait(std::chrono::milliseconds wait) { m_lockWait = wait; }

    /// Why the last read or write that failed did, as errno is for a system call: set by every
    /// operation that fails, Unknown when the system told nothing that a player can act on.
    Cause lastCause() const { return m_cause; }

private:
    std::function<ListLocation()> m_locate;
    SystemCalls m_calls = madeAgainWhenInterrupted(SystemCalls());
    std::chrono::milliseconds m_lockWait = kLockTimeout;
    mutable Cause m_cause = Cause::Unknown;
};

} // namespace zorva
