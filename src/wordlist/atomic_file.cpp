// The replacement: a temporary of the writer's own, fsync, rename (or link, for a new list),
// fsync of the folder.
#include "wordlist/atomic_file.h"

#include "wordlist/ending_signals.h"

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

namespace zorva {
namespace {

constexpr const char* kAccessAcl = "system.posix_acl_access";

// The part of a temporary's name that no other writer can choose.
constexpr std::size_t kRandomLength = 12;
constexpr std::string_view kRandomAlphabet = "abcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::string_view kTemporaryMiddle = ".zorva-";
constexpr std::string_view kTemporaryEnd = ".tmp";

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

// Gives the temporary what the list had: its owner and group, then its mode (a change of owner
// clears the set-id bits), then its access ACL. An owner or a group, or an ACL, that the system
// will not give it leaves the list to be written in place (notKept).
WriteOutcome keepAccess(int temporary, const ReplacedList& old, const SystemCalls& calls)
{
    if (calls.fchown(temporary, old.info.st_uid, old.info.st_gid) != 0)
        return {WriteResult::Failed, errno, true};
    if (calls.fchmod(temporary, old.info.st_mode & 07777) != 0)
        return {WriteResult::Failed, errno};
    if (!keepAcl(old.fd, temporary, calls))
        return {WriteResult::Failed, errno, true};
    return {WriteResult::Written};
}

// A new list in a setgid folder is the folder's group's to read and change, whatever the
// writer's umask: the folder is there to be shared.
bool shareWithFoldersGroup(int folder, int temporary, const SystemCalls& calls)
{
    struct stat place {};
    struct stat made {};
    if (calls.fstat(folder, &place) != 0 || (place.st_mode & S_ISGID) == 0)
        return true;
    return calls.fstat(temporary, &made) == 0 &&
           calls.fchmod(temporary, (made.st_mode & 0777) | 0660) == 0;
}

// Puts a new list in place, never over a file that stands there (another writer, on this machine
// or another, may have made one meanwhile). link(2) does that, atomically on NFS too; where the
// file system has no hard links, a rename that refuses to replace does the same. Over NFS, a
// link whose reply was lost is done again and says EEXIST: the temporary's two links then tell
// that the list is this writer's.
WriteOutcome placeNewList(int folder, const std::string& temporary, const std::string& name,
                          const SystemCalls& calls)
{
    int placed = calls.linkat(folder, temporary.c_str(), folder, name.c_str());
    if (placed != 0 && errno == EEXIST) {
        struct stat info {};
        if (calls.fstatat(folder, temporary.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
            info.st_nlink == 2)
            return {WriteResult::Written};
        errno = EEXIST;
    }
    if (placed != 0 && (errno == EPERM || errno == EOPNOTSUPP || errno == ENOSYS))
        placed = calls.renameat2(folder, temporary.c_str(), folder, name.c_str(), RENAME_NOREPLACE);
    if (placed == 0)
        return {WriteResult::Written};
    return {errno == EEXIST ? WriteResult::Exists : WriteResult::Failed, errno};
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

// Writes content to a temporary of this writer's own beside the list named listName, which takes
// like's access (or a new list's), and puts it in place as name: over the list like when name is
// that list's, else never over a file that stands there.
WriteOutcome writeBeside(int folder, const std::string& listName, const std::string& name,
                         std::string_view content, const std::optional<ReplacedList>& like,
                         const SystemCalls& calls)
{
    const WriteUnderWay underWay; // from before the temporary is made until it is placed or gone
    const bool over = like && name == listName;
    std::string temporary;
    const int fd = makeTemporary(folder, listName, like ? 0600 : 0644, temporary, calls);
    if (fd < 0)
        return {WriteResult::Failed, errno, like && (errno == EACCES || errno == EPERM)};

    WriteOutcome outcome = like ? keepAccess(fd, *like, calls) : WriteOutcome{WriteResult::Written};
    const auto failed = [&outcome] {
        if (outcome.result == WriteResult::Written)
            outcome = {WriteResult::Failed, errno};
    };
    if (outcome.result == WriteResult::Written &&
        ((!like && !shareWithFoldersGroup(folder, fd, calls)) || !writeAt(fd, content, 0, calls) ||
         calls.fsync(fd) != 0))
        failed();
    // Over NFS, an error of the write-back can first show here.
    if (calls.close(fd) != 0)
        failed();
    if (outcome.result == WriteResult::Written && over) {
        if (calls.renameat2(folder, temporary.c_str(), folder, name.c_str(), 0) != 0)
            failed();
    } else if (outcome.result == WriteResult::Written) {
        outcome = placeNewList(folder, temporary, name, calls);
    }
    // Only this writer's own temporary is ever removed: after a link it is a second name of the
    // new file, after a failure what is left of the attempt.
    if (outcome.result != WriteResult::Written || !over)
        calls.unlinkat(folder, temporary.c_str(), 0);
    // Make the rename or the link itself durable.
    if (outcome.result == WriteResult::Written)
        (void)calls.fsync(folder);
    return outcome;
}

} // namespace

bool isTemporaryOf(std::string_view name, std::string_view listName)
{
    const std::string start = temporaryStart(listName);
    if (!name.starts_with(start) || !name.ends_with(kTemporaryEnd) ||
        name.size() != start.size() + kRandomLength + kTemporaryEnd.size())
        return false;
    const std::string_view random = name.substr(start.size(), kRandomLength);
    return random.find_first_not_of(kRandomAlphabet) == std::string_view::npos;
}

WriteOutcome replaceFileAtomically(int folder, const std::string& name, std::string_view content,
                                   const std::optional<ReplacedList>& old, const SystemCalls& calls)
{
    return writeBeside(folder, name, name, content, old, calls);
}

WriteOutcome makeWithAccessOf(int folder, const std::string& listName, const std::string& name,
                              const ReplacedList& list, const SystemCalls& calls)
{
    return writeBeside(folder, listName, name, {}, list, calls);
}

} // namespace zorva
