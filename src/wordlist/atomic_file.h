// The writers' side of the list file: one writer at a time through a lock file that is never
// renamed, and a replacement that leaves the complete old content or the complete new one, never
// a mix, whatever fails or whenever the process dies.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>

namespace zorva {

/// The steps of a replacement, in order; a fault hook may make any of them fail.
enum class WriteStep { Lock, Create, Write, Sync, Rename };

/// Called before each step (Lock: once the lock is held); returning false makes that step fail
/// as the system would.
using FaultHook = std::function<bool(WriteStep)>;

/// The system calls whose order and failures matter for durability; tests replace them.
struct SystemCalls {
    std::function<int(int fd)> fsync;
    std::function<int(const char* from, const char* to)> rename;
    static SystemCalls real();
};

enum class WriteResult { Written, Failed };

/// How long a writer waits for another one before it gives up.
inline constexpr std::chrono::milliseconds kLockTimeout{5000};

/// The lock file of a list: ".NAME.lock" in the list's folder.
std::filesystem::path lockFileOf(const std::filesystem::path& realList);

/// Whether name is that of a temporary of the list named listName: ".NAME.zorva-" and six
/// letters or digits, then ".tmp", a name nobody gives a file of their own.
bool isTemporaryOf(std::string_view listName, std::string_view name);

/// An exclusive flock on the lock file of a list, held until destruction (or the process's end).
class WriterLock {
public:
    enum class Failure { CannotOpen, TimedOut };

    /// Waits at most timeout for the lock. CannotOpen when the lock file cannot be created or
    /// opened (a read-only folder), or when something else than a regular file stands in its
    /// place (a link is never followed); TimedOut when another writer kept it.
    static std::optional<WriterLock> acquire(const std::filesystem::path& realList,
                                             std::chrono::milliseconds timeout,
                                             Failure* failure = nullptr);

    WriterLock(WriterLock&& other) noexcept;
    WriterLock& operator=(WriterLock&&) = delete;
    WriterLock(const WriterLock&) = delete;
    ~WriterLock();

private:
    explicit WriterLock(int fd) : m_fd(fd) {}
    int m_fd;
};

/// Removes what a writer that died left in the list's folder: regular files named as its
/// temporaries (see isTemporaryOf), and nothing else. Call only while holding the lock.
void removeLeftoverTemporaries(const std::filesystem::path& realList);

/// Writes content to a new temporary (".NAME.zorva-XXXXXX.tmp") in the list's folder, fsyncs it
/// and renames it over the list, then fsyncs the folder. A list that exists keeps its
/// permissions and its owner, or at least its group when the owner cannot be kept, and is not
/// replaced when it is not a regular file or nobody may write it. With create, the list must not
/// exist: the temporary, made with mode 0644 less what the system takes away (the umask or the
/// folder's default ACL), is linked into place, so that a file made meanwhile is never replaced.
/// On failure the list is untouched and no temporary is left. Call only while holding the lock,
/// with the real file's path (no link in it).
WriteResult replaceFileAtomically(const std::filesystem::path& realList, std::string_view content,
                                  bool create = false, const FaultHook& faultHook = {},
                                  const SystemCalls& calls = SystemCalls::real());

} // namespace zorva
