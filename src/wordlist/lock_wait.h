// The wait for the lock on the list: readers share it, a writer holds it alone. Each try never
// blocks, so no signal is needed to end a wait, and a file system that hands a waiting lock over
// only when it is asked again (NFS) is asked again within milliseconds.
#pragma once

#include "wordlist/system_calls.h"

#include <chrono>

namespace zorva {

/// How long a reader or a writer waits for the others before it gives up.
inline constexpr std::chrono::milliseconds kLockTimeout{5000};

/// The one deadline of a wait, fixed when it starts.
class LockDeadline {
public:
    explicit LockDeadline(std::chrono::milliseconds after)
        : m_end(std::chrono::steady_clock::now() + after)
    {
    }
    bool passed() const { return std::chrono::steady_clock::now() >= m_end; }
    std::chrono::steady_clock::time_point end() const { return m_end; }

private:
    std::chrono::steady_clock::time_point m_end;
};

enum class LockResult {
    Locked,
    Busy,          ///< others held it until the deadline
    NoLockService, ///< the file system refuses every lock (ENOLCK: NFS without its lock service)
    Failed,        ///< any other error; errno tells it
};

/// Takes the flock given (LOCK_SH for a reader, LOCK_EX for a writer, on a file open for reading
/// and writing: NFS keeps such a lock on the server, for every machine) on fd. Tries again after
/// short sleeps of varying length, so that waiters do not keep meeting, until the deadline. The
/// lock goes when fd is closed.
LockResult lockList(int fd, int operation, const LockDeadline& deadline, const SystemCalls& calls);

} // namespace zorva
