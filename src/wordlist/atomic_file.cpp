// The replacement: a temporary of the writer's own, fsync, rename (or link, for a new list),
// fsync of the folder.
#include "wordlist/atomic_file.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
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

// The temporary being written, for a signal that ends the program to remove first.
volatile std::sig_atomic_t g_temporaryFolder = -1;
char g_temporaryName[256];

extern "C" void removeTemporaryAndEnd(int signal)
{
    const int folder = g_temporaryFolder;
    if (folder >= 0)
        ::unlinkat(folder, g_temporaryName, 0);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// While it lives, Ctrl-C, kill and a logout (SIGINT, SIGTERM, SIGHUP) remove the temporary before
// they end the program, which then ends by that signal, as a shell expects. A signal that the
// program ignores or handles itself is left as it is.
class RemovedOnSignal {
public:
    RemovedOnSignal(int folder, const std::string& name)
    {
        if (name.size() >= sizeof g_temporaryName)
            return;
        std::memcpy(g_temporaryName, name.c_str(), name.size() + 1);
        g_temporaryFolder = folder;
        struct sigaction action {};
        action.sa_handler = removeTemporaryAndEnd;
        sigemptyset(&action.sa_mask);
        for (const int signal : kEndingSignals)
            sigaddset(&action.sa_mask, signal);
        for (std::size_t i = 0; i < kEndingSignals.size(); ++i) {
            m_installed[i] = ::sigaction(kEndingSignals[i], nullptr, &m_old[i]) == 0 &&
                             m_old[i].sa_handler == SIG_DFL &&
                             ::sigaction(kEndingSignals[i], &action, nullptr) == 0;
        }
    }
    RemovedOnSignal(const RemovedOnSignal&) = delete;
    RemovedOnSignal& operator=(const RemovedOnSignal&) = delete;
    ~RemovedOnSignal()
    {
        for (std::size_t i = 0; i < kEndingSignals.size(); ++i) {
            if (m_installed[i])
                ::sigaction(kEndingSignals[i], &m_old[i], nullptr);
        }
        g_temporaryFolder = -1;
    }

private:
    std::array<struct sigaction, kEndingSignals.size()> m_old{};
    std::array<bool, kEndingSignals.size()> m_installed{};
};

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
// clears the set-id bits), then its access ACL. Anything that cannot be kept exactly leaves the
// rename out (NotByRename).
WriteResult keepAccess(int temporary, const ReplacedList& old, const SystemCalls& calls)
{
    if (calls.fchown(temporary, old.info.st_uid, old.info.st_gid) != 0)
        return WriteResult::NotByRename;
    if (calls.fchmod(temporary, old.info.st_mode & 07777) != 0)
        return WriteResult::Failed;
    return keepAcl(old.fd, temporary, calls) ? WriteResult::Written : WriteResult::NotByRename;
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
WriteResult placeNewList(int folder, const std::string& temporary, const std::string& name,
                         const SystemCalls& calls)
{
    int placed = calls.linkat(folder, temporary.c_str(), folder, name.c_str());
    if (placed != 0 && errno == EEXIST) {
        struct stat info {};
        if (calls.fstatat(folder, temporary.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
            info.st_nlink == 2)
            return WriteResult::Written;
        errno = EEXIST;
    }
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
    // Only root may give a file away: anyone else's temporary would take the list from its owner.
    const uid_t writer = ::geteuid();
    if (old && writer != 0 && writer != old->info.st_uid)
        return WriteResult::NotByRename;
    std::string temporary;
    const int fd = makeTemporary(folder, name, old ? 0600 : 0644, temporary, calls);
    if (fd < 0)
        return old && (errno == EACCES || errno == EPERM) ? WriteResult::NotByRename
                                                          : WriteResult::Failed;
    const RemovedOnSignal removed(folder, temporary);

    WriteResult result = old ? keepAccess(fd, *old, calls)
                             : (shareWithFoldersGroup(folder, fd, calls) ? WriteResult::Written
                                                                         : WriteResult::Failed);
    if (result == WriteResult::Written && !(writeAt(fd, content, 0, calls) && calls.fsync(fd) == 0))
        result = WriteResult::Failed;
    // Over NFS, an error of the write-back can first show here.
    if (calls.close(fd) != 0 && result == WriteResult::Written)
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
