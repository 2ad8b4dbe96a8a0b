// The lock on the list's folder, and the replacement: temporary, fsync, rename, fsync folder.
#include "wordlist/atomic_file.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace zorva {
namespace {

constexpr const char* kAccessAcl = "system.posix_acl_access";

extern "C" void onLockDeadline(int) {}

// Makes this thread's blocking flock return EINTR once the deadline has passed: a one-shot timer
// sends SIGALRM to this thread alone. The handler, installed once for the process, does nothing
// else; without SA_RESTART, the interrupted call returns.
class Deadline {
public:
    explicit Deadline(std::chrono::milliseconds after)
    {
        static const bool handled = [] {
            struct sigaction action {};
            action.sa_handler = onLockDeadline;
            sigemptyset(&action.sa_mask);
            return ::sigaction(SIGALRM, &action, nullptr) == 0;
        }();
        sigset_t alarm;
        sigemptyset(&alarm);
        sigaddset(&alarm, SIGALRM);
        ::pthread_sigmask(SIG_UNBLOCK, &alarm, &m_mask);
        sigevent event{};
        event.sigev_notify = SIGEV_THREAD_ID;
        event.sigev_signo = SIGALRM;
        event._sigev_un._tid = ::gettid();
        m_created = handled && ::timer_create(CLOCK_MONOTONIC, &event, &m_timer) == 0;
        if (!m_created)
            return;
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(after);
        itimerspec when{};
        when.it_value.tv_sec = seconds.count();
        when.it_value.tv_nsec = std::chrono::nanoseconds(after - seconds).count();
        m_armed = ::timer_settime(m_timer, 0, &when, nullptr) == 0;
    }
    Deadline(const Deadline&) = delete;
    Deadline& operator=(const Deadline&) = delete;
    ~Deadline()
    {
        if (m_created)
            ::timer_delete(m_timer);
        ::pthread_sigmask(SIG_SETMASK, &m_mask, nullptr);
    }

    bool armed() const { return m_armed; }
    bool passed() const
    {
        itimerspec left{};
        return ::timer_gettime(m_timer, &left) != 0 ||
               (left.it_value.tv_sec == 0 && left.it_value.tv_nsec == 0);
    }

private:
    timer_t m_timer{};
    bool m_created = false;
    bool m_armed = false;
    sigset_t m_mask{};
};

bool writeAll(int fd, std::string_view content, const SystemCalls& calls)
{
    while (!content.empty()) {
        const ssize_t n = calls.write(fd, content.data(), content.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        content.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// The access ACL of from, exactly, on to: copied when from has one, and removed from to when it
// has none (the folder's default ACL may have given to one).
bool keepAcl(int from, int to, const SystemCalls& calls)
{
    ssize_t size = calls.fgetxattr(from, kAccessAcl, nullptr, 0);
    if (size < 0) {
        if (errno != ENODATA && errno != ENOTSUP)
            return false;
        return calls.fremovexattr(to, kAccessAcl) == 0 || errno == ENODATA || errno == ENOTSUP;
    }
    std::string acl(static_cast<std::size_t>(size), '\0');
    size = calls.fgetxattr(from, kAccessAcl, acl.data(), acl.size());
    return size >= 0 &&
           calls.fsetxattr(to, kAccessAcl, acl.data(), static_cast<std::size_t>(size), 0) == 0;
}

// Gives the temporary what the list had: its owner and group, when the writer may (only root may
// give a file away; anyone else keeps at least the group when they belong to it, so that a list
// shared by a group stays shared; a writer outside the group gives the list its own), then its
// mode, as a change of owner clears the set-id bits, then its access ACL.
WriteResult keepAccess(int temporary, const ReplacedList& old, const SystemCalls& calls)
{
    if (calls.fchown(temporary, old.info.st_uid, old.info.st_gid) != 0)
        calls.fchown(temporary, static_cast<uid_t>(-1), old.info.st_gid);
    if (calls.fchmod(temporary, old.info.st_mode & 07777) != 0)
        return WriteResult::Failed;
    return keepAcl(old.fd, temporary, calls) ? WriteResult::Written : WriteResult::AccessNotKept;
}

// Puts a new list in place, never over a file that stands there (another program may have made
// one meanwhile). linkat(2) does that; where the file system has no hard links, a rename that
// refuses to replace does the same.
bool placeNewList(int folder, const std::string& temporary, const std::string& name,
                  const SystemCalls& calls)
{
    if (calls.linkat(folder, temporary.c_str(), folder, name.c_str()) == 0) {
        calls.unlinkat(folder, temporary.c_str(), 0);
        return true;
    }
    if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS)
        return false;
    return calls.renameat2(folder, temporary.c_str(), folder, name.c_str(), RENAME_NOREPLACE) == 0;
}

} // namespace

SystemCalls::SystemCalls()
    : flock([](int fd, int operation) { return ::flock(fd, operation); }),
      openat([](int dirFd, const char* name, int flags, mode_t mode) {
          return ::openat(dirFd, name, flags, mode);
      }),
      fstatat([](int dirFd, const char* name, struct stat* info, int flags) {
          return ::fstatat(dirFd, name, info, flags);
      }),
      unlinkat(
          [](int dirFd, const char* name, int flags) { return ::unlinkat(dirFd, name, flags); }),
      fchown([](int fd, uid_t owner, gid_t group) { return ::fchown(fd, owner, group); }),
      fchmod([](int fd, mode_t mode) { return ::fchmod(fd, mode); }),
      fgetxattr([](int fd, const char* name, void* value, std::size_t size) {
          return ::fgetxattr(fd, name, value, size);
      }),
      fsetxattr([](int fd, const char* name, const void* value, std::size_t size, int flags) {
          return ::fsetxattr(fd, name, value, size, flags);
      }),
      fremovexattr([](int fd, const char* name) { return ::fremovexattr(fd, name); }),
      write([](int fd, const void* bytes, std::size_t size) { return ::write(fd, bytes, size); }),
      fsync([](int fd) { return ::fsync(fd); }),
      linkat([](int fromDir, const char* from, int toDir, const char* to) {
          return ::linkat(fromDir, from, toDir, to, 0);
      }),
      renameat2([](int fromDir, const char* from, int toDir, const char* to, unsigned flags) {
          return ::renameat2(fromDir, from, toDir, to, flags);
      })
{
}

std::string temporaryOf(std::string_view listName)
{
    return "." + std::string(listName) + ".zorva.tmp";
}

std::optional<WriterLock> WriterLock::acquire(const std::filesystem::path& folder,
                                              const SystemCalls& calls, Failure* failure)
{
    const auto fail = [failure](Failure why) {
        if (failure)
            *failure = why;
        return std::nullopt;
    };
    const int fd = calls.openat(AT_FDCWD, folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (fd < 0)
        return fail(Failure::CannotLock);
    WriterLock lock(fd);
    // A blocking flock: the kernel hands the lock on as soon as it is let go, in turn.
    const Deadline deadline(kLockTimeout);
    if (!deadline.armed())
        return fail(Failure::CannotLock);
    for (;;) {
        if (calls.flock(fd, LOCK_EX) == 0)
            return lock;
        if (errno != EINTR)
            return fail(Failure::CannotLock);
        if (deadline.passed())
            return fail(Failure::Busy);
    }
}

WriterLock::WriterLock(WriterLock&& other) noexcept : m_fd(other.m_fd)
{
    other.m_fd = -1;
}

WriterLock::~WriterLock()
{
    if (m_fd >= 0)
        ::close(m_fd); // releases the flock
}

WriteResult replaceFileAtomically(const WriterLock& lock, const std::string& name,
                                  std::string_view content, const std::optional<ReplacedList>& old,
                                  const SystemCalls& calls)
{
    // A list made read-only on purpose stays as it is, even for a user whom the system would let
    // through.
    if (old && (old->info.st_mode & 0222) == 0)
        return WriteResult::Failed;

    // One name, used only under the lock: what a writer that died left there goes first, and
    // O_EXCL then makes sure that nothing else stands in its place (a link is never followed).
    const int folder = lock.folder();
    const std::string temporary = temporaryOf(name);
    calls.unlinkat(folder, temporary.c_str(), 0);
    // The mode goes to open(2), so that the system takes away what it takes from any new file
    // there (the umask, or the folder's default ACL).
    const int fd =
        calls.openat(folder, temporary.c_str(),
                     O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, old ? 0600 : 0644);
    if (fd < 0)
        return WriteResult::Failed;

    WriteResult result = old ? keepAccess(fd, *old, calls) : WriteResult::Written;
    bool ok =
        result == WriteResult::Written && writeAll(fd, content, calls) && calls.fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (ok && old)
        ok = calls.renameat2(folder, temporary.c_str(), folder, name.c_str(), 0) == 0;
    else if (ok)
        ok = placeNewList(folder, temporary, name, calls);
    if (!ok) {
        calls.unlinkat(folder, temporary.c_str(), 0);
        return result == WriteResult::Written ? WriteResult::Failed : result;
    }
    // Make the rename itself durable.
    (void)calls.fsync(folder);
    return WriteResult::Written;
}

} // namespace zorva
