// The system calls that the list's readers and writers make, in one table, so that a test can
// watch any of them, make it fail as the system would, or stop the process there.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/types.h>

namespace zorva {

/// Every member starts as the real call.
struct SystemCalls {
    std::function<int(int dirFd, const char* name, int flags, mode_t mode)> openat;
    std::function<int(int fd)> close;
    std::function<int(int fd, struct stat* info)> fstat;
    std::function<int(int dirFd, const char* name, struct stat* info, int flags)> fstatat;
    std::function<ssize_t(int fd, void* bytes, std::size_t size, off_t offset)> pread;
    std::function<int(int fd, int operation)> flock;
    std::function<int(int dirFd, const char* name, int flags)> unlinkat;
    std::function<int(int fd, uid_t owner, gid_t group)> fchown;
    std::function<int(int fd, mode_t mode)> fchmod;
    std::function<ssize_t(int fd, const char* name, void* value, std::size_t size)> fgetxattr;
    std::function<ssize_t(int fd, char* names, std::size_t size)> flistxattr;
    std::function<int(int fd, const char* name, const void* value, std::size_t size, int flags)>
        fsetxattr;
    std::function<int(int fd, const char* name)> fremovexattr;
    std::function<ssize_t(int fd, const void* bytes, std::size_t size, off_t offset)> pwrite;
    std::function<int(int fd, off_t size)> ftruncate;
    std::function<int(int fd)> fsync;
    std::function<int(int fromDir, const char* from, int toDir, const char* to)> linkat;
    std::function<int(int fromDir, const char* from, int toDir, const char* to, unsigned flags)>
        renameat2;

    SystemCalls();
};

/// The same calls, each made again while a signal interrupts it (EINTR), as a call of the list's
/// code is never meant to end for a signal; all but close, which Linux never makes again.
SystemCalls madeAgainWhenInterrupted(SystemCalls calls);

/// Writes all of bytes at offset, through the table's pwrite, a piece at a time when the system
/// takes them so (an interrupted call is made again by the table: see madeAgainWhenInterrupted).
/// False with errno set when a write fails (or
/// takes nothing: EIO).
bool writeAt(int fd, std::string_view bytes, std::size_t offset, const SystemCalls& calls);

/// Bytes [offset, offset + length) of the file open as fd, read through the table's pread (made
/// again when interrupted, by the table), with room for `room` more; fewer when the file ends
/// before. Nothing, errno set, when a read fails.
std::optional<std::string> readAt(int fd, std::size_t offset, std::size_t length,
                                  const SystemCalls& calls, std::size_t room = 0);

/// A descriptor closed with its owner, through the table's close.
class Descriptor {
public:
    Descriptor() = default;
    Descriptor(int fd, const SystemCalls& calls) : m_fd(fd), m_close(calls.close) {}
    Descriptor(Descriptor&& other) noexcept;
    Descriptor& operator=(Descriptor&& other) noexcept;
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor();

    int get() const { return m_fd; }

private:
    int m_fd = -1;
    std::function<int(int)> m_close;
};

} // namespace zorva
