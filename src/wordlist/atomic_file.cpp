// The lock, the leftovers of a crash, and the replacement: temporary, fsync, rename, fsync folder.
#include "wordlist/atomic_file.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace zorva {
namespace {

constexpr std::size_t kTemporarySuffix = 6; // mkostemp's XXXXXX

bool allowed(const FaultHook& hook, WriteStep step)
{
    return !hook || hook(step);
}

bool writeAll(int fd, std::string_view content)
{
    while (!content.empty()) {
        const ssize_t n = ::write(fd, content.data(), content.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        content.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

std::filesystem::path folderOf(const std::filesystem::path& file)
{
    std::filesystem::path folder = file.parent_path();
    return folder.empty() ? std::filesystem::path(".") : folder;
}

// ".NAME." : what every temporary of the list starts with.
std::string temporaryPrefix(const std::filesystem::path& realList)
{
    std::string prefix(1, '.');
    prefix += realList.filename().native();
    prefix += '.';
    return prefix;
}

mode_t currentUmask()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("Umask:"))
            return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
    }
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

} // namespace

SystemCalls SystemCalls::real()
{
    return {[](int fd) { return ::fsync(fd); },
            [](const char* from, const char* to) { return ::rename(from, to); }};
}

std::filesystem::path realFile(const std::filesystem::path& path)
{
    std::error_code ec;
    auto real = std::filesystem::canonical(path, ec);
    return ec ? path : real;
}

std::filesystem::path lockFileOf(const std::filesystem::path& realList)
{
    return folderOf(realList) / (temporaryPrefix(realList) + "lock");
}

std::optional<WriterLock> WriterLock::acquire(const std::filesystem::path& realList,
                                              std::chrono::milliseconds timeout, Failure* failure)
{
    const auto fail = [failure](Failure why) {
        if (failure)
            *failure = why;
        return std::nullopt;
    };
    // Read-only is enough for flock; O_NONBLOCK so that a FIFO put there cannot hang the open.
    const int fd = ::open(lockFileOf(realList).c_str(),
                          O_RDONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
    if (fd < 0)
        return fail(Failure::CannotOpen);
    WriterLock lock(fd);
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        return fail(Failure::CannotOpen);

    // flock has no timeout of its own: try, and sleep a little longer each time.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    auto pause = std::chrono::microseconds(200);
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            return lock;
        if (errno == EINTR)
            continue;
        if (errno != EWOULDBLOCK)
            return fail(Failure::CannotOpen);
        if (std::chrono::steady_clock::now() >= deadline)
            return fail(Failure::TimedOut);
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::microseconds(10000));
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

void removeLeftoverTemporaries(const std::filesystem::path& realList)
{
    const std::filesystem::path folder = folderOf(realList);
    const std::string prefix = temporaryPrefix(realList);
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (!name.starts_with(prefix) || name.size() != prefix.size() + kTemporarySuffix)
            continue;
        const std::string_view suffix = name.substr(prefix.size());
        if (!std::all_of(suffix.begin(), suffix.end(),
                         [](char c) { return std::isalnum(static_cast<unsigned char>(c)); }))
            continue;
        struct stat info {};
        if (::fstatat(::dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(info.st_mode))
            ::unlinkat(::dirfd(dir), entry->d_name, 0);
    }
    ::closedir(dir);
}

WriteResult replaceFileAtomically(const std::filesystem::path& realList, std::string_view content,
                                  bool create, const FaultHook& faultHook, const SystemCalls& calls)
{
    const std::filesystem::path folder = folderOf(realList);
    struct stat listInfo {};
    if (!create) {
        // Only a regular file is replaced, and not one that nobody may write: a list made
        // read-only on purpose stays as it is, even for a user whom the system would let through.
        if (::stat(realList.c_str(), &listInfo) != 0 || !S_ISREG(listInfo.st_mode) ||
            (listInfo.st_mode & 0222) == 0)
            return WriteResult::Failed;
    }

    if (!allowed(faultHook, WriteStep::Create))
        return WriteResult::Failed;
    std::string temporary = (folder / (temporaryPrefix(realList) + "XXXXXX")).string();
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return WriteResult::Failed;

    bool ok = true;
    if (create) {
        ok = ::fchmod(fd, 0644 & ~currentUmask()) == 0;
    } else {
        // Keep the list's owner and permissions; the owner can only be kept by a privileged user.
        (void)::fchown(fd, listInfo.st_uid, listInfo.st_gid);
        ok = ::fchmod(fd, listInfo.st_mode & 07777) == 0;
    }
    ok = ok && allowed(faultHook, WriteStep::Write) && writeAll(fd, content);
    ok = ok && allowed(faultHook, WriteStep::Sync) && calls.fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    ok = ok && allowed(faultHook, WriteStep::Rename);
    if (ok && create)
        ok = ::link(temporary.c_str(), realList.c_str()) == 0; // never over a file made meanwhile
    else if (ok)
        ok = calls.rename(temporary.c_str(), realList.c_str()) == 0;
    if (!ok || create)
        ::unlink(temporary.c_str());
    if (!ok)
        return WriteResult::Failed;

    // Make the rename itself durable.
    const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd >= 0) {
        (void)calls.fsync(folderFd);
        ::close(folderFd);
    }
    return WriteResult::Written;
}

} // namespace zorva
