// The writers' side of the list file: one writer at a time through a lock on the list's folder,
// and a replacement that leaves the complete old content or the complete new one, never a mix,
// whatever fails or whenever the process dies.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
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
    std::function<int(int dirFd, const char* name, struct stat* info, int flags)> fstatat;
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

/// The name of the temporary of the list named listName: ".NAME.zorva.tmp", beside it:
/// a name nobody gives a file of their own.
std::string temporaryOf(std::string_view listName);

/// The writers' lock of a folder: an exclusive flock on the folder itself, which no writer ever
/// renames and which needs no file of its own, so that whoever may write a list there can take
/// it. Held until destruction (or the process's end). Every write goes through the folder's
/// descriptor that it holds.
class WriterLock {
public:
    enum class Failure { Busy, CannotLock };

    /// Waits in turn, at most kLockTimeout. Busy when other writers kept the lock that long;
    /// CannotLock when the folder cannot be opened or locked.
    static std::optional<WriterLock> acquire(const std::filesystem::path& folder,
                                             const SystemCalls& calls, Failure* failure = nullptr);

    /// The locked folder.
    int folder() const noexcept { return m_fd; }

    WriterLock(WriterLock&& other) noexcept;
    WriterLock& operator=(WriterLock&&) = delete;
    WriterLock(const WriterLock&) = delete;
    ~WriterLock();

private:
    explicit WriterLock(int fd) : m_fd(fd) {}
    int m_fd;
};

enum class WriteResult { Written, Failed, AccessNotKept };

/// The list a replacement takes the place of: open for reading, and its status.
struct ReplacedList {
    int fd;
    struct stat info;
};

/// Writes content to the list's temporary in the locked folder, fsyncs it and renames it over
/// the list named name, then fsyncs the folder. The list it replaces (old) keeps its mode, its
/// access ACL exactly (AccessNotKept when that cannot be done: a write never widens who may read
/// or change the list), and its owner, or at least its group when the owner cannot be kept; it is
/// not replaced when nobody may write it. Without old, the list must not exist: the temporary,
/// made with mode 0644 less what the system takes away (the umask or the folder's default ACL),
/// is linked into place, so that a file made meanwhile is never replaced. On failure the list is
/// untouched and no temporary is left.
WriteResult replaceFileAtomically(const WriterLock& lock, const std::string& name,
                                  std::string_view content, const std::optional<ReplacedList>& old,
                                  const SystemCalls& calls);

} // namespace zorva
