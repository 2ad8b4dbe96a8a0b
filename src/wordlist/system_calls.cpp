/*
 * Fills the table of system calls with the real ones, and can wrap them so that an interrupted
 * call is made again. Each member is a std::function, so any single call can be replaced. writeAt
 * and readAt go through the table's pwrite and pread, looping over partial transfers. Descriptor
 * closes its fd through the close it copied from the table when it was made.
 */
#include "wordlist/system_calls.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <utility>

namespace zorva {

namespace {

// Calls again only while the result is -1 and errno is EINTR, so errno is read only after a
// failure. Result(-1) lets one template serve both the int and the ssize_t calls.
template <typename Result, typename... Arguments>
std::function<Result(Arguments...)> madeAgain(std::function<Result(Arguments...)> call)
{
    return [call = std::move(call)](Arguments... arguments) {
        Result result;
        do
            result = call(arguments...);
        while (result == Result(-1) && errno == EINTR);
        return result;
    };
}

} // namespace

SystemCalls madeAgainWhenInterrupted(SystemCalls calls)
{
    calls.openat = madeAgain(std::move(calls.openat));
    calls.fstat = madeAgain(std::move(calls.fstat));
    calls.fstatat = madeAgain(std::move(calls.fstatat));
    calls.pread = madeAgain(std::move(calls.pread));
    calls.flock = madeAgain(std::move(calls.flock));
    calls.unlinkat = madeAgain(std::move(calls.unlinkat));
    calls.fchown = madeAgain(std::move(calls.fchown));
    calls.fchmod = madeAgain(std::move(calls.fchmod));
    calls.fgetxattr = madeAgain(std::move(calls.fgetxattr));
    calls.flistxattr = madeAgain(std::move(calls.flistxattr));
    calls.fsetxattr = madeAgain(std::move(calls.fsetxattr));
    calls.fremovexattr = madeAgain(std::move(calls.fremovexattr));
    calls.pwrite = madeAgain(std::move(calls.pwrite));
    calls.ftruncate = madeAgain(std::move(calls.ftruncate));
    calls.fsync = madeAgain(std::move(calls.fsync));
    calls.linkat = madeAgain(std::move(calls.linkat));
    calls.renameat2 = madeAgain(std::move(calls.renameat2));
    return calls;
}

SystemCalls::SystemCalls()
    : openat([](int dirFd, const char* name, int flags, mode_t mode) {
          return ::openat(dirFd, name, flags, mode);
      }),
      close([](int fd) { return ::close(fd); }),
      fstat([](int fd, struct stat* info) { return ::fstat(fd, info); }),
      fstatat([](int dirFd, const char* name, struct stat* info, int flags) {
          return ::fstatat(dirFd, name, info, flags);
      }),
      pread([](int fd, void* bytes, std::size_t size, off_t offset) {
          return ::pread(fd, bytes, size, offset);
      }),
      flock([](int fd, int operation) { return ::flock(fd, operation); }),
      unlinkat(
          [](int dirFd, const char* name, int flags) { return ::unlinkat(dirFd, name, flags); }),
      fchown([](int fd, uid_t owner, gid_t group) { return ::fchown(fd, owner, group); }),
      fchmod([](int fd, mode_t mode) { return ::fchmod(fd, mode); }),
      fgetxattr([](int fd, const char* name, void* value, std::size_t size) {
          return ::fgetxattr(fd, name, value, size);
      }),
      flistxattr(
          [](int fd, char* names, std::size_t size) { return ::flistxattr(fd, names, size); }),
      fsetxattr([](int fd, const char* name, const void* value, std::size_t size, int flags) {
          return ::fsetxattr(fd, name, value, size, flags);
      }),
      fremovexattr([](int fd, const char* name) { return ::fremovexattr(fd, name); }),
      pwrite([](int fd, const void* bytes, std::size_t size, off_t offset) {
          return ::pwrite(fd, bytes, size, offset);
      }),
      ftruncate([](int fd, off_t size) { return ::ftruncate(fd, size); }),
      fsync([](int fd) { return ::fsync(fd); }),
      linkat([](int fromDir, const char* from, int toDir, const char* to) {
          // With flags 0, a symbolic link at from is linked itself, not the file it leads to.
          return ::linkat(fromDir, from, toDir, to, 0);
      }),
      renameat2([](int fromDir, const char* from, int toDir, const char* to, unsigned flags) {
          return ::renameat2(fromDir, from, toDir, to, flags);
      })
{
}

bool writeAt(int fd, std::string_view bytes, std::size_t offset, const SystemCalls& calls)
{
    while (!bytes.empty()) {
        const ssize_t n = calls.pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(offset));
        // A write that takes no bytes of a nonempty buffer would loop forever, so it fails with
        // EIO. A -1 keeps the errno that pwrite set.
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
        offset += static_cast<std::size_t>(n);
    }
    return true;
}

std::optional<std::string> readAt(int fd, std::size_t offset, std::size_t length,
                                  const SystemCalls& calls, std::size_t room)
{
    std::string bytes;
    // The capacity of length + room survives the resize below, so a caller can append up to room
    // bytes without a new allocation.
    bytes.reserve(length + room);
    bytes.resize(length);
    std::size_t done = 0;
    while (done < length) {
        const ssize_t n =
            calls.pread(fd, bytes.data() + done, length - done, static_cast<off_t>(offset + done));
        if (n < 0)
            return std::nullopt;
        // At end of file, the bytes read so far are returned: asking for 100 bytes where 60 remain
        // gives 60.
        if (n == 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    bytes.resize(done);
    return bytes;
}

Descriptor::Descriptor(Descriptor&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)), m_close(std::move(other.m_close))
{
}

Descriptor& Descriptor::operator=(Descriptor&& other) noexcept
{
    // Swaps rather than closes: this object's old fd passes to other, which closes it when
    // destroyed.
    std::swap(m_fd, other.m_fd);
    std::swap(m_close, other.m_close);
    return *this;
}

Descriptor::~Descriptor()
{
    // The result of close is not looked at.
    if (m_fd >= 0)
        m_close(m_fd);
}

} // namespace zorva
