// The lock, the leftovers of a crash, and the replacement: temporary, fsync, rename, fsync folder.
#include "wordlist/atomic_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace zorva {
namespace {

constexpr std::string_view kTemporaryTag = "zorva-";
constexpr std::string_view kTemporaryEnd = ".tmp";
constexpr std::string_view kNameLetters =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::size_t kRandomLetters = 6;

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

// ".NAME." : what the lock and every temporary of the list start with.
std::string prefixOf(std::string_view listName)
{
    std::string prefix(1, '.');
    prefix += listName;
    prefix += '.';
    return prefix;
}

// Creates a temporary of a new name beside the list. The mode goes to open(2), so that the
// system takes away what it takes from any new file there (the umask, or the folder's default
// ACL): mkostemp would give 0600 whatever they say. -1 on failure.
int openTemporary(const std::filesystem::path& realList, mode_t mode, std::string& path)
{
    const std::string start = prefixOf(realList.filename().native()) + std::string(kTemporaryTag);
    for (int attempt = 0; attempt < 100; ++attempt) {
        unsigned char random[kRandomLetters];
        if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random))
            return -1;
        std::string name = start;
        for (const unsigned char byte : random)
            name += kNameLetters[byte % kNameLetters.size()];
        name += kTemporaryEnd;
        path = (folderOf(realList) / name).native();
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// Puts a new list in place, never over a file that stands there (another copy of the game may
// have made one meanwhile). link(2) does that; where the file system has no hard links, a rename
// that refuses to replace does the same. Sets moved when the temporary itself took the name.
bool placeNewList(const std::string& temporary, const std::filesystem::path& realList, bool& moved)
{
    if (::link(temporary.c_str(), realList.c_str()) == 0)
        return true;
    if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS)
        return false;
    moved =
        ::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, realList.c_str(), RENAME_NOREPLACE) == 0;
    return moved;
}

} // namespace

SystemCalls SystemCalls::real()
{
    return {[](int fd) { return ::fsync(fd); },
            [](const char* from, const char* to) { return ::rename(from, to); }};
}

std::filesystem::path lockFileOf(const std::filesystem::path& realList)
{
    return folderOf(realList) / (prefixOf(realList.filename().native()) + "lock");
}

bool isTemporaryOf(std::string_view listName, std::string_view name)
{
    const std::string start = prefixOf(listName) + std::string(kTemporaryTag);
    if (name.size() != start.size() + kRandomLetters + kTemporaryEnd.size() ||
        !name.starts_with(start) || !name.ends_with(kTemporaryEnd))
        return false;
    const std::string_view random = name.substr(start.size(), kRandomLetters);
    return std::all_of(random.begin(), random.end(),
                       [](char c) { return kNameLetters.find(c) != std::string_view::npos; });
}

std::optional<WriterLock> WriterLock::acquire(const std::filesystem::path& realList,
                                              std::chrono::milliseconds timeout, Failure* failure)
{
    const auto fail = [failure](Failure why) {
        if (failure)
            *failure = why;
        return std::nullopt;
    };
    // Read-only is enough for flock; O_NOFOLLOW so that a link put there is never followed (nor
    // its target made); O_NONBLOCK so that a FIFO put there cannot hang the open.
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
    const std::string listName = realList.filename().native();
    DIR* dir = ::opendir(folderOf(realList).c_str());
    if (!dir)
        return;
    while (const dirent* entry = ::readdir(dir)) {
        if (!isTemporaryOf(listName, entry->d_name))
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
    struct stat listInfo {};
    if (!create) {
        // Only a regular file is replaced, and not one that nobody may write: a list made
        // read-only on purpose stays as it is, even for a user whom the system would let through.
        if (::lstat(realList.c_str(), &listInfo) != 0 || !S_ISREG(listInfo.st_mode) ||
            (listInfo.st_mode & 0222) == 0)
            return WriteResult::Failed;
    }

    if (!allowed(faultHook, WriteStep::Create))
        return WriteResult::Failed;
    std::string temporary;
    const int fd = openTemporary(realList, create ? 0644 : 0600, temporary);
    if (fd < 0)
        return WriteResult::Failed;

    bool ok = true;
    if (!create) {
        // Keep the list's owner and group. Only root may give a file away; anyone else keeps
        // at least the group, when they belong to it, so that a list shared by a group stays
        // shared. The mode comes after, as a change of owner clears the set-id bits.
        // A writer outside the list's group can keep neither: the list then takes the
        // writer's group, and the write still goes through.
        const bool ownerKept = ::fchown(fd, listInfo.st_uid, listInfo.st_gid) == 0;
        const bool groupKept =
            ownerKept || ::fchown(fd, static_cast<uid_t>(-1), listInfo.st_gid) == 0;
        static_cast<void>(groupKept);
        ok = ::fchmod(fd, listInfo.st_mode & 07777) == 0;
    }
    ok = ok && allowed(faultHook, WriteStep::Write) && writeAll(fd, content);
    ok = ok && allowed(faultHook, WriteStep::Sync) && calls.fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    ok = ok && allowed(faultHook, WriteStep::Rename);
    bool moved = false;
    if (ok && create)
        ok = placeNewList(temporary, realList, moved);
    else if (ok)
        ok = calls.rename(temporary.c_str(), realList.c_str()) == 0;
    if (!ok || (create && !moved))
        ::unlink(temporary.c_str());
    if (!ok)
        return WriteResult::Failed;

    // Make the rename itself durable.
    const int folderFd = ::open(folderOf(realList).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd >= 0) {
        (void)calls.fsync(folderFd);
        ::close(folderFd);
    }
    return WriteResult::Written;
}

} // namespace zorva
