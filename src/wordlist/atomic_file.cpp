// Replacement through a temporary file beside the target: write, fsync, rename, fsync the folder.
#include "wordlist/atomic_file.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace zorva {
namespace {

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

std::filesystem::path resolvedTarget(const std::filesystem::path& target)
{
    std::error_code ec;
    if (std::filesystem::is_symlink(target, ec)) {
        auto real = std::filesystem::canonical(target, ec);
        if (!ec)
            return real;
    }
    return target;
}

} // namespace

WriteResult replaceFileAtomically(const std::filesystem::path& target, std::string_view content,
                                  const FaultHook& faultHook)
{
    const std::filesystem::path real = resolvedTarget(target);
    std::filesystem::path folder = real.parent_path();
    if (folder.empty())
        folder = ".";
    // One fixed name: a temporary left by a crash is truncated and reused by the next rewrite
    // instead of piling up, and it is never the file that gets read.
    std::string temporaryName(1, '.');
    temporaryName += real.filename().native();
    temporaryName += ".tmp";
    const std::filesystem::path temporary = folder / temporaryName;

    struct stat targetInfo {};
    const bool haveInfo = ::stat(real.c_str(), &targetInfo) == 0;
    // Only a regular file is replaced, and not one that nobody may write: a list made read-only
    // on purpose stays as it is, even for a user whom the system would let through.
    if (haveInfo && (!S_ISREG(targetInfo.st_mode) || (targetInfo.st_mode & 0222) == 0))
        return WriteResult::Failed;

    if (!allowed(faultHook, WriteStep::Create))
        return WriteResult::Failed;
    const int fd =
        ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return WriteResult::Failed;

    bool ok = true;
    if (haveInfo) {
        // Keep the list's owner and permissions; the owner can only be kept by a privileged user.
        (void)::fchown(fd, targetInfo.st_uid, targetInfo.st_gid);
        ok = ::fchmod(fd, targetInfo.st_mode & 07777) == 0;
    }
    ok = ok && allowed(faultHook, WriteStep::Write) && writeAll(fd, content);
    ok = ok && allowed(faultHook, WriteStep::Sync) && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    ok = ok && allowed(faultHook, WriteStep::Rename) &&
         ::rename(temporary.c_str(), real.c_str()) == 0;
    if (!ok) {
        ::unlink(temporary.c_str());
        return WriteResult::Failed;
    }

    // Make the rename itself durable.
    const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        (void)::fsync(dirFd);
        ::close(dirFd);
    }
    return WriteResult::Written;
}

} // namespace zorva
