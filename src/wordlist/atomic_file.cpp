// The lock on the list, and the replacement: a temporary of the writer's own, fsync, rename (or
// link, for a new list), fsync of the folder.
#include "wordlist/atomic_file.h"

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace zorva {
namespace {

constexpr const char* kAccessAcl = "system.posix_acl_access";

// After the deadline the timer fires again this often, until the wait is over.
constexpr long kAlarmRepeatNs = 10'000'000;

// The part of a temporary's name that no other writer can choose.
constexpr std::size_t kRandomLength = 12;
constexpr std::string_view kRandomAlphabet = "abcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::string_view kTemporaryMiddle = ".zorva-";
constexpr std::string_view kTemporaryEnd = ".tmp";

extern "C" void onLockDeadline(int) {}

timespec monotonicNow()
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return now;
}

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
// has none (the folder's default ACL may have given to one). A file system without extended
// attributes (ENOTSUP) has no ACL.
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

// Puts a new list in place, never over a file that stands there (another writer, on this machine
// or another, may have made one meanwhile). link(2) does that, atomically on NFS too; where the
// file system has no hard links, a rename that refuses to replace does the same.
WriteResult placeNewList(int folder, const std::string& temporary, const std::string& name,
                         const SystemCalls& calls)
{
    int placed = calls.linkat(folder, temporary.c_str(), folder, name.c_str());
    if (placed != 0 && (errno == EPERM || errno == EOPNOTSUPP || errno == ENOSYS))
        placed = calls.renameat2(folder, temporary.c_str(), folder, name.c_str(), RENAME_NOREPLACE);
    if (placed == 0)
        return WriteResult::Written;
    return errno == EEXIST ? WriteResult::Exists : WriteResult::Failed;
}

// What the names of the temporaries of the list named listName start with.
std::string temporaryStart(std::string_view listName)
{
    std::string start(1, '.');
    start += listName;
    start += kTemporaryMiddle;
    return start;
}

// A name of this writer's own beside the list named listName.
std::optional<std::string> temporaryName(std::string_view listName)
{
    std::array<unsigned char, kRandomLength> random{};
    if (::getrandom(random.data(), random.size(), 0) != static_cast<ssize_t>(random.size()))
        return std::nullopt;
    std::string name = temporaryStart(listName);
    for (const unsigned char byte : random)
        name += kRandomAlphabet[byte % kRandomAlphabet.size()];
    name += kTemporaryEnd;
    return name;
}

// A temporary of this writer's own, made with O_EXCL (a link is never followed) and the mode
// given to open(2), so that the system takes away what it takes from any new file there (the
// umask, or the folder's default ACL). Another name is tried when one is taken.
int makeTemporary(int folder, std::string_view listName, mode_t mode, std::string& name,
                  const SystemCalls& calls)
{
    for (int attempt = 0; attempt < 8; ++attempt) {
        const auto chosen = temporaryName(listName);
        if (!chosen)
            return -1;
        name = *chosen;
        const int fd = calls.openat(folder, name.c_str(),
                                    O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

} // namespace

SystemCalls::SystemCalls()
    : flock([](int fd, int operation) { return ::flock(fd, operation); }),
      openat([](int dirFd, const char* name, int flags, mode_t mode) {
          return ::openat(dirFd, name, flags, mode);
      }),
      fstat([](int fd, struct stat* info) { return ::fstat(fd, info); }),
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

LockDeadline::LockDeadline(std::chrono::milliseconds after)
{
    // The handler, installed once for the process, does nothing: without SA_RESTART, the
    // interrupted call returns EINTR.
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

    // The end is fixed once, as an absolute time: no interruption can move it.
    m_end = monotonicNow();
    const auto nanoseconds = m_end.tv_nsec + std::chrono::nanoseconds(after).count();
    m_end.tv_sec += static_cast<time_t>(nanoseconds / 1'000'000'000);
    m_end.tv_nsec = static_cast<long>(nanoseconds % 1'000'000'000);

    sigevent event{};
    event.sigev_notify = SIGEV_THREAD_ID;
    event.sigev_signo = SIGALRM;
    event._sigev_un._tid = ::gettid();
    m_created = handled && ::timer_create(CLOCK_MONOTONIC, &event, &m_timer) == 0;
    if (!m_created)
        return;
    itimerspec when{};
    when.it_value = m_end;
    when.it_interval.tv_nsec = kAlarmRepeatNs;
    m_armed = ::timer_settime(m_timer, TIMER_ABSTIME, &when, nullptr) == 0;
}

LockDeadline::~LockDeadline()
{
    if (m_created)
        ::timer_delete(m_timer);
    ::pthread_sigmask(SIG_SETMASK, &m_mask, nullptr);
}

bool LockDeadline::passed() const noexcept
{
    const timespec now = monotonicNow();
    return now.tv_sec > m_end.tv_sec ||
           (now.tv_sec == m_end.tv_sec && now.tv_nsec >= m_end.tv_nsec);
}

LockResult lockList(int fd, const LockDeadline& deadline, const SystemCalls& calls)
{
    if (!deadline.armed())
        return LockResult::Failed;
    // A blocking flock: the kernel hands the lock on as soon as it is let go. Whatever signal
    // interrupts it, the clock decides whether the wait goes on.
    for (;;) {
        if (calls.flock(fd, LOCK_EX) == 0)
            return LockResult::Locked;
        if (errno == ENOLCK)
            return LockResult::NoLockService;
        if (errno != EINTR)
            return LockResult::Failed;
        if (deadline.passed())
            return LockResult::Busy;
    }
}

bool isTemporaryOf(std::string_view name, std::string_view listName)
{
    const std::string start = temporaryStart(listName);
    if (!name.starts_with(start) || !name.ends_with(kTemporaryEnd) ||
        name.size() != start.size() + kRandomLength + kTemporaryEnd.size())
        return false;
    const std::string_view random = name.substr(start.size(), kRandomLength);
    return random.find_first_not_of(kRandomAlphabet) == std::string_view::npos;
}

WriteResult replaceFileAtomically(int folder, const std::string& name, std::string_view content,
                                  const std::optional<ReplacedList>& old, const SystemCalls& calls)
{
    std::string temporary;
    const int fd = makeTemporary(folder, name, old ? 0600 : 0644, temporary, calls);
    if (fd < 0)
        return WriteResult::Failed;

    WriteResult result = old ? keepAccess(fd, *old, calls) : WriteResult::Written;
    if (result == WriteResult::Written && !(writeAll(fd, content, calls) && calls.fsync(fd) == 0))
        result = WriteResult::Failed;
    if (::close(fd) != 0 && result == WriteResult::Written)
        result = WriteResult::Failed;
    if (result == WriteResult::Written && old) {
        if (calls.renameat2(folder, temporary.c_str(), folder, name.c_str(), 0) != 0)
            result = WriteResult::Failed;
    } else if (result == WriteResult::Written) {
        result = placeNewList(folder, temporary, name, calls);
    }
    // Only this writer's own temporary is ever removed: after a link it is a second name of the
    // new list, after a failure what is left of the attempt. errno keeps the failure's cause.
    const int error = errno;
    if (result != WriteResult::Written || !old)
        calls.unlinkat(folder, temporary.c_str(), 0);
    if (result != WriteResult::Written) {
        errno = error;
        return result;
    }
    // Make the rename or the link itself durable.
    (void)calls.fsync(folder);
    return WriteResult::Written;
}

} // namespace zorva
