// The writers' side of the list file: one writer at a time through a lock on the list itself,
// which every machine that shares the list sees, and a replacement that leaves the complete old
// content or the complete new one, never a mix, whatever fails or whenever the process dies.
#pragma once

#include <chrono>
#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <signal.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/types.h>

namespace zorva {

/// The system calls a writer makes, in one table, so that a test can watch any of them, make it
/// fail as the system would, or stop the process there. Every member starts as the real call.
struct SystemCalls {
    std::function<int(int fd, int operation)> flock;
    std::function<int(int dirFd, const char* name, int flags, mode_t mode)> openat;
    std::function<int(int fd, struct stat* info)> fstat;
    std::function<int(int dirFd, const char* name, int flags)> unlinkat;
    std::function<int(int fd, uid_t owner, gid_t group)> fchown;
    std::function<int(int fd, mode_t mode)> fchmod;
    std::function<ssize_t(int fd, const char* name, void* value, std::size_t size)> fgetxattr;
    std::function<int(int fd, const char* name, const void* value, std::size_t size, int flags)>
        fsetxattr;
    std::function<int(int fd, const char* name)> fremovexattr;
    std::function<ssize_t(int fd, const void* bytes, std::size_t size)> write;
    std::function<int(int fd)> fsync;
    std::function<int(int fromDir, const char* from, int toDir, const char* to)> linkat;
    std::function<int(int fromDir, const char* from, int toDir, const char* to, unsigned flags)>
        renameat2;

    SystemCalls();
};

/// How long a writer waits for the writers before it gives up.
inline constexpr std::chrono::milliseconds kLockTimeout{5000};

/// The one deadline of a writer's wait, as an absolute time of CLOCK_MONOTONIC. While it lives, a
/// blocking call of this thread returns EINTR at the deadline at the latest: a timer sends
/// SIGALRM to this thread then, and again every few milliseconds after it, so that a signal
/// that came just before the call blocked is followed by another.
class LockDeadline {
public:
    explicit LockDeadline(std::chrono::milliseconds after);
    LockDeadline(const LockDeadline&) = delete;
    LockDeadline& operator=(const LockDeadline&) = delete;
    ~LockDeadline();

    /// False when no timer could be set: then nothing may wait.
    bool armed() const noexcept { return m_armed; }
    /// Whether the monotonic clock has reached the deadline.
    bool passed() const noexcept;

private:
    timespec m_end{};
    timer_t m_timer{};
    bool m_created = false;
    bool m_armed = false;
    sigset_t m_mask{};
};

enum class LockResult {
    Locked,
    Busy,          ///< other writers held it until the deadline
    NoLockService, ///< the file system refuses every lock (ENOLCK: NFS without its lock service)
    Failed,        ///< any other error; errno tells it
};

/// Takes the writers' exclusive flock on the list open as fd, for reading and writing (NFS keeps
/// such a lock on the server, for every machine; on a file open only for reading it refuses it).
/// Waits in turn until the deadline. The lock goes when fd is closed.
LockResult lockList(int fd, const LockDeadline& deadline, const SystemCalls& calls);

/// Whether a temporary's name is one that the writers of the list named listName give theirs:
/// ".NAME.zorva-" twelve letters or digits ".tmp", beside it, a name nobody gives a file of
/// their own.
bool isTemporaryOf(std::string_view name, std::string_view listName);

enum class WriteResult { Written, Failed, AccessNotKept, Exists };

/// The list a replacement takes the place of: open, and its status.
struct ReplacedList {
    int fd;
    struct stat info;
};

/// Writes content to a temporary of this writer's own in folder (made with O_EXCL under a name
/// with a random part, so that no other writer, here or on another machine, can take it), fsyncs
/// it and renames it over the list named name, then fsyncs the folder. The caller holds the
/// lock of old, the list it replaces, which keeps its mode, its access ACL exactly
/// (AccessNotKept when that cannot be done: a write never widens who may read or change the
/// list), and its owner, or at least its group when the owner cannot be kept. Without old, the
/// list must not exist: the temporary, made with mode 0644 less what the system takes away (the
/// umask or the folder's default ACL), is linked into place, which never replaces a file that
/// stands there (Exists). On failure the list is untouched, the temporary is removed, and errno
/// tells why.
WriteResult replaceFileAtomically(int folder, const std::string& name, std::string_view content,
                                  const std::optional<ReplacedList>& old, const SystemCalls& calls);

} // namespace zorva
