// Writing the word list back: one writer at a time, the bytes, the order of the system calls,
// what a failing call leaves behind, and who may read or change the list afterwards.
#include "acl.h"
#include "display/messages.h"
#include "support.h"
#include "wordlist/add_word.h"
#include "wordlist/atomic_file.h"
#include "wordlist/delete_word.h"
#include "wordlist/dictionary.h"
#include "wordlist/ending_signals.h"
#include "wordlist/lock_wait.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace zorva {
namespace {

using testing::FakeDisplay;
using testing::filesIn;
using testing::readFile;
using testing::TempDir;
using testing::writeFile;
using namespace std::chrono_literals;

const std::vector<std::string> kListAlone{"dico.txt"};

// An update that saves this list text, its last line ended with CR LF as a list is saved.
UpdateResult put(const Dictionary& dictionary, std::string text)
{
    return dictionary.update([&](std::string& old) {
        old = text + "\r\n";
        return true;
    });
}

TEST(Update, SavesTheBytesTheChangeGivesAndLeavesNothingBesideTheList)
{
    TempDir dir;
    writeFile(dir / "dico.txt", "\r\n 10,A,\n");
    Dictionary dictionary(dir / "dico.txt");
    std::string seen;
    ASSERT_EQ(dictionary.update([&](std::string& bytes) {
        seen = bytes;
        bytes += " 20,,\r\n";
        return true;
    }),
              UpdateResult::Written);
    EXPECT_EQ(seen, "\r\n 10,A,\n");
    EXPECT_EQ(readFile(dir / "dico.txt"), "\r\n 10,A,\n 20,,\r\n");
    EXPECT_EQ(filesIn(dir.path()), kListAlone);

    // A change that declines writes nothing.
    writeFile(dir / "dico.txt", " 10,A,\n");
    EXPECT_EQ(dictionary.update([](std::string& text) {
        text = "x";
        return false;
    }),
              UpdateResult::Unchanged);
    EXPECT_EQ(readFile(dir / "dico.txt"), " 10,A,\n");
}

// One system call of a write failing as the system would.
struct FailingCall {
    const char* name;
    std::function<void(SystemCalls&)> fail;
    const char* why; // the cause the player is told, when the system gives one
};

void PrintTo(const FailingCall& row, std::ostream* out)
{
    *out << row.name;
}

template <typename Result> auto failsWith(int error)
{
    return [error](auto...) -> Result {
        errno = error;
        return -1;
    };
}

// The temporary's creation failing with error; every other open goes through.
std::function<void(SystemCalls&)> failsOnCreate(int error)
{
    return [error](SystemCalls& c) {
        const auto real = c.openat;
        c.openat = [real, error](int dir, const char* name, int flags, mode_t mode) {
            if (flags & O_CREAT) {
                errno = error;
                return -1;
            }
            return real(dir, name, flags, mode);
        };
    };
}

// The list's open for writing (not a create) fails with error.
std::function<void(SystemCalls&)> failsOnOpenForWriting(int error)
{
    return [error](SystemCalls& c) {
        c.openat = [real = c.openat, error](int dir, const char* name, int flags, mode_t mode) {
            if ((flags & O_ACCMODE) == O_RDWR && !(flags & O_CREAT)) {
                errno = error;
                return -1;
            }
            return real(dir, name, flags, mode);
        };
    };
}

// A write that the system takes nothing of, without an error, errno still telling an earlier
// call's: the write fails for no cause a player can act on, not for a full disk.
ssize_t takesNothing(int, const void*, std::size_t, off_t)
{
    errno = ENOSPC;
    return 0;
}

class FailingCallDuringAWrite : public ::testing::TestWithParam<FailingCall> {};

TEST_P(FailingCallDuringAWrite, IsToldAndLeavesTheOldBytesAndNoTemporary)
{
    TempDir dir;
    const std::string old = " 10,CHAT,,,,,,,,,,\r\n";
    writeFile(dir / "dico.txt", old);
    Dictionary dictionary(dir / "dico.txt");
    SystemCalls calls;
    GetParam().fail(calls);
    dictionary.setSystemCalls(calls);
    FakeDisplay display;
    display.answer = "LOUP";
    EXPECT_EQ(addWord(dictionary, display), CommandOutcome::Unwritable);
    EXPECT_EQ(
        display.messages,
        (std::vector<testing::Message>{
            {"LE JEU DU ZORVA", messages::unwritable((dir / "dico.txt").string(), GetParam().why),
             MessageIcon::Critical}}));
    EXPECT_EQ(readFile(dir / "dico.txt"), old);
    EXPECT_EQ(filesIn(dir.path()), kListAlone);
}

INSTANTIATE_TEST_SUITE_P(
    Calls, FailingCallDuringAWrite,
    ::testing::Values(
        FailingCall{"create_enospc", failsOnCreate(ENOSPC), "le disque est plein"},
        FailingCall{"chmod_eperm", [](SystemCalls& c) { c.fchmod = failsWith<int>(EPERM); }, ""},
        FailingCall{"write_enospc", [](SystemCalls& c) { c.pwrite = failsWith<ssize_t>(ENOSPC); },
                    "le disque est plein"},
        FailingCall{"write_edquot", [](SystemCalls& c) { c.pwrite = failsWith<ssize_t>(EDQUOT); },
                    "le disque est plein"},
        FailingCall{"fsync_eio", [](SystemCalls& c) { c.fsync = failsWith<int>(EIO); }, ""},
        FailingCall{"rename_eio", [](SystemCalls& c) { c.renameat2 = failsWith<int>(EIO); }, ""},
        FailingCall{"rename_exdev", [](SystemCalls& c) { c.renameat2 = failsWith<int>(EXDEV); },
                    ""},
        FailingCall{"create_erofs", failsOnCreate(EROFS), "le disque est en lecture seule"},
        FailingCall{"open_for_writing_erofs", failsOnOpenForWriting(EROFS),
                    "le disque est en lecture seule"},
        FailingCall{"write_takes_nothing", [](SystemCalls& c) { c.pwrite = takesNothing; }, ""},
        FailingCall{"in_place_write_takes_nothing",
                    [](SystemCalls& c) {
                        failsOnCreate(EACCES)(c);
                        c.pwrite = takesNothing;
                    },
                    ""},
        // In place (the folder takes no file of this writer's): the growth the disk refuses is
        // cut off again.
        FailingCall{"in_place_write_enospc",
                    [](SystemCalls& c) {
                        failsOnCreate(EACCES)(c);
                        c.pwrite = failsWith<ssize_t>(ENOSPC);
                    },
                    "le disque est plein"},
        FailingCall{"in_place_fsync_edquot",
                    [](SystemCalls& c) {
                        failsOnCreate(EACCES)(c);
                        c.fsync = failsWith<int>(EDQUOT);
                    },
                    "le disque est plein"}),
    [](const auto& row) { return std::string(row.param.name); });

// What a path open as a file descriptor names.
std::string nameOf(int fd)
{
    std::error_code ec;
    return std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd), ec).string();
}

TEST(Update, TheTemporaryIsSyncedBeforeTheRenameAndTheFolderAfter)
{
    TempDir dir;
    writeFile(dir / "dico.txt", " 10,A,\r\n");
    Dictionary dictionary(dir / "dico.txt");
    std::vector<std::string> calls;
    std::string temporary;
    const SystemCalls real;
    SystemCalls watched;
    watched.fsync = [&](int fd) {
        calls.push_back("fsync " + nameOf(fd));
        return real.fsync(fd);
    };
    watched.renameat2 = [&](int fromDir, const char* from, int toDir, const char* to,
                            unsigned flags) {
        // The temporary holds the whole new list before it takes the list's name.
        EXPECT_EQ(readFile(nameOf(fromDir) + "/" + from), " 10,B,\r\n");
        temporary = nameOf(fromDir) + "/" + from;
        calls.push_back("rename " + temporary + " " + nameOf(toDir) + "/" + to);
        return real.renameat2(fromDir, from, toDir, to, flags);
    };
    dictionary.setSystemCalls(watched);
    ASSERT_EQ(put(dictionary, " 10,B,"), UpdateResult::Written);
    // A name of its own, beside the list, that nobody gives a file of their own.
    const std::string folder = std::filesystem::canonical(dir.path()).string();
    EXPECT_TRUE(isTemporaryOf(std::filesystem::path(temporary).filename().string(), "dico.txt"))
        << temporary;
    EXPECT_EQ(std::filesystem::path(temporary).parent_path(), folder);
    EXPECT_EQ(calls, (std::vector<std::string>{"fsync " + temporary,
                                               "rename " + temporary + " " + folder + "/dico.txt",
                                               "fsync " + folder}));
    EXPECT_EQ(readFile(dir / "dico.txt"), " 10,B,\r\n");
}

// Each writer's temporary has a name that no other chooses: the random part differs. It is made
// private (0600) until it takes the list's own mode, so that a private list is never readable by
// others, not even for a moment.
TEST(Update, EachWriteHasATemporaryOfItsOwn)
{
    TempDir dir;
    writeFile(dir / "dico.txt", " 10,A,\r\n");
    Dictionary dictionary(dir / "dico.txt");
    std::vector<std::string> made;
    const SystemCalls real;
    SystemCalls watched;
    watched.openat = [&](int folder, const char* name, int flags, mode_t mode) {
        if (flags & O_CREAT) {
            EXPECT_TRUE(flags & O_EXCL) << name;
            EXPECT_EQ(mode, 0600u) << name;
            made.push_back(name);
        }
        return real.openat(folder, name, flags, mode);
    };
    dictionary.setSystemCalls(watched);
    for (const char* text : {" 10,B,", " 10,C,", " 10,D,"})
        ASSERT_EQ(put(dictionary, text), UpdateResult::Written);
    ASSERT_EQ(made.size(), 3u);
    EXPECT_NE(made[0], made[1]);
    EXPECT_NE(made[1], made[2]);
    EXPECT_NE(made[0], made[2]);
    EXPECT_EQ(filesIn(dir.path()), kListAlone);
}

TEST(Update, TheLockIsOnTheRealListOpenForWritingAndItsTemporaryGoesBesideIt)
{
    TempDir dir;
    std::filesystem::create_directory(dir / "real");
    writeFile(dir / "real" / "mots.txt", " 10,A,\r\n");
    ::chmod((dir / "real" / "mots.txt").c_str(), 0640);
    std::filesystem::create_symlink(dir / "real" / "mots.txt", dir / "dico.txt");
    Dictionary dictionary(dir / "dico.txt");
    std::vector<std::string> locked;
    const SystemCalls real;
    SystemCalls watched;
    watched.flock = [&](int fd, int operation) {
        // NFS keeps an exclusive lock for every machine only on a file open for writing.
        EXPECT_EQ(::fcntl(fd, F_GETFL) & O_ACCMODE, O_RDWR);
        EXPECT_EQ(operation, LOCK_EX | LOCK_NB);
        locked.push_back(nameOf(fd));
        return real.flock(fd, operation);
    };
    dictionary.setSystemCalls(watched);

    ASSERT_EQ(put(dictionary, " 10,B,"), UpdateResult::Written);
    EXPECT_EQ(locked, std::vector<std::string>{
                          std::filesystem::canonical(dir / "real" / "mots.txt").string()});
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "dico.txt"));
    EXPECT_EQ(readFile(dir / "real" / "mots.txt"), " 10,B,\r\n");
    struct stat info {};
    ASSERT_EQ(::stat((dir / "real" / "mots.txt").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(filesIn(dir / "real"), std::vector<std::string>{"mots.txt"});
    EXPECT_EQ(filesIn(dir.path()), (std::vector<std::string>{"dico.txt", "real"}));
}

// What a writer that died left beside the list stays, as it may be a live writer's on another
// machine; so do the player's own files. Nothing is written into them, and a reader never takes
// one for the list.
TEST(Update, ADeadWritersTemporaryAndThePlayersOwnFilesStayAsTheyAre)
{
    TempDir dir;
    writeFile(dir / "dico.txt", " 10,A,\r\n");
    const std::vector<std::string> own{".dico.txt.backup",
                                       ".dico.txt.old",
                                       ".dico.txt.tmp",
                                       "dico.txt.zorva.tmp",
                                       ".autre.txt.zorva.tmp",
                                       ".dico.txt.zorva.tmp",
                                       ".dico.txt.zorva-abcdefghijkl.tmp"};
    for (const auto& name : own)
        writeFile(dir / name, " 10,MIENS,\r\n");
    ASSERT_EQ(put(Dictionary(dir / "dico.txt"), " 10,B,"), UpdateResult::Written);
    ASSERT_EQ(put(Dictionary(dir / "dico.txt"), " 10,C,"), UpdateResult::Written);

    EXPECT_EQ(readFile(dir / "dico.txt"), " 10,C,\r\n");
    std::vector<std::string> kept = own;
    kept.push_back("dico.txt");
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(filesIn(dir.path()), kept);
    for (const auto& name : own)
        EXPECT_EQ(readFile(dir / name), " 10,MIENS,\r\n") << name;
    EXPECT_EQ(Dictionary(dir / "dico.txt").readBytes(), " 10,C,\r\n");
}

// The file that the kernel reached and the path resolved from the name must be one: here the
// kernel's link of a descriptor names "dico.txt (deleted)" once the list was replaced, and a
// file of that very name stands elsewhere.
TEST(Update, AListOpenedAsAnotherFileThanItsResolvedPathIsRefusedUnread)
{
    TempDir dir;
    const auto real = std::filesystem::canonical(dir.path());
    writeFile(real / "dico.txt", " 10,A,\r\n");
    const int fd = ::open((real / "dico.txt").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    const std::filesystem::path through = "/proc/self/fd/" + std::to_string(fd);

    // While both agree, the list behind the descriptor's link is written, under its own name.
    ASSERT_EQ(put(Dictionary(through), " 10,B,"), UpdateResult::Written);
    EXPECT_EQ(readFile(real / "dico.txt"), " 10,B,\r\n");
    EXPECT_EQ(filesIn(real), kListAlone);
    ::close(fd);

    const int old = ::open((real / "dico.txt").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(old, 0);
    writeFile(real / "new", " 10,NEUF,\r\n");
    std::filesystem::rename(real / "new", real / "dico.txt");
    writeFile(real / "dico.txt (deleted)", " 10,AUTRE,\r\n");
    const Dictionary dictionary("/proc/self/fd/" + std::to_string(old));
    EXPECT_EQ(dictionary.readBytes(), " 10,B,\r\n"); // a reader reads what open reached
    EXPECT_EQ(put(dictionary, " 10,C,"), UpdateResult::Unreadable);
    ::close(old);
    EXPECT_EQ(readFile(real / "dico.txt (deleted)"), " 10,AUTRE,\r\n");
    EXPECT_EQ(readFile(real / "dico.txt"), " 10,NEUF,\r\n");
    EXPECT_EQ(filesIn(real), (std::vector<std::string>{"dico.txt", "dico.txt (deleted)"}));
}

// Under the lock, the name must still lead to the locked file, told by device and inode: the
// same inode number on another device is another file.
TEST(Update, AFileOfTheSameInodeOnAnotherDeviceIsAnotherFile)
{
    TempDir dir;
    writeFile(dir / "dico.txt", " 10,A,\r\n");
    Dictionary dictionary(dir / "dico.txt");
    const SystemCalls real;
    SystemCalls elsewhere;
    std::vector<int> byName; // the name opened again in its folder
    elsewhere.openat = [&](int folder, const char* name, int flags, mode_t mode) {
        const int fd = real.openat(folder, name, flags, mode);
        if (folder != AT_FDCWD && std::string_view(name) == "dico.txt")
            byName.push_back(fd);
        return fd;
    };
    elsewhere.fstat = [&](int fd, struct stat* info) {
        const int result = real.fstat(fd, info);
        if (std::find(byName.begin(), byName.end(), fd) != byName.end())
            ++info->st_dev;
        return result;
    };
    dictionary.setSystemCalls(elsewhere);
    EXPECT_EQ(put(dictionary, " 10,B,"), UpdateResult::Unreadable);
    EXPECT_FALSE(byName.empty());
    EXPECT_EQ(readFile(dir / "dico.txt"), " 10,A,\r\n");
    EXPECT_EQ(filesIn(dir.path()), kListAlone);
}

// Whether this process holds path open.
bool isOpenHere(const std::filesystem::path& path)
{
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        if (std::filesystem::read_symlink(entry.path(), ec) == path)
            return true;
    }
    return false;
}

// A writer opens the list, then waits for the lock while another writer replaces the list: once
// it holds the lock, it changes the list as it stands then, not the one it opened first.
TEST(Update, AWriterThatWaitedForTheLockChangesTheListAsItStandsThen)
{
    TempDir dir;
    const auto list = std::filesystem::canonical(dir.path()) / "dico.txt";
    writeFile(list, " 10,A,\r\n");
    auto held = std::make_optional<testing::HeldLock>(list);
    Dictionary dictionary(list);
    std::string seen;
    UpdateResult result = UpdateResult::Unchanged;
    std::thread writer([&] {
        result = dictionary.update([&](std::string& bytes) {
            seen = bytes;
            bytes += " 20,B,\r\n";
            return true;
        });
    });
    while (!isOpenHere(list))
        std::this_thread::yield();
    writeFile(list.parent_path() / "new", " 10,NEUF,\r\n");
    std::filesystem::rename(list.parent_path() / "new", list);
    held.reset();
    writer.join();
    EXPECT_EQ(result, UpdateResult::Written);
    EXPECT_EQ(seen, " 10,NEUF,\r\n");
    EXPECT_EQ(readFile(list), " 10,NEUF,\r\n 20,B,\r\n");
}

extern "C" void onOtherSignal(int) {}

// The wait for the lock ends at its deadline whatever signals come meanwhile. Other signals
// interrupt it every two milliseconds until just before the deadline; then the deadline's own
// signal is taken by another call, made just before the wait blocks again, and no other signal
// comes. Returns 0 when the wait ended with Busy, on time.
int waitPastTheDeadlineAmongSignals(const std::filesystem::path& list,
                                    std::chrono::milliseconds wait)
{
    struct sigaction action {};
    action.sa_handler = onOtherSignal; // without SA_RESTART: each one interrupts the wait
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGWINCH, &action, nullptr);
    ::sigaction(SIGCHLD, &action, nullptr);
    const pthread_t waiter = ::pthread_self();
    const auto start = std::chrono::steady_clock::now();
    std::atomic<bool> quiet = false;
    std::thread sender([&] {
        for (int i = 0; !quiet; ++i) {
            ::pthread_kill(waiter, i % 2 == 0 ? SIGWINCH : SIGCHLD);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    const SystemCalls real;
    SystemCalls calls;
    calls.flock = [&](int fd, int operation) {
        if (!quiet && std::chrono::steady_clock::now() - start > wait - 100ms) {
            quiet = true;
            // A sleep that takes the deadline's signal, as any call of the program might.
            const auto until = std::chrono::steady_clock::now() + 300ms;
            while (std::chrono::steady_clock::now() < until)
                ::usleep(1000);
        }
        return real.flock(fd, operation);
    };
    Dictionary dictionary(list);
    dictionary.setSystemCalls(calls);
    dictionary.setLockWait(wait);
    const UpdateResult result = put(dictionary, " 10,B,");
    const auto waited = std::chrono::steady_clock::now() - start;
    quiet = true;
    sender.join();
    if (result != UpdateResult::Busy)
        return 10 + static_cast<int>(result);
    return waited >= wait ? 0 : 1;
}

void expectTheWaitToEndOnTime(std::chrono::milliseconds wait)
{
    TempDir dir;
    const auto list = dir / "dico.txt";
    writeFile(list, " 10,A,\r\n");
    const testing::HeldLock other(list);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
        ::_exit(waitPastTheDeadlineAmongSignals(list, wait));
    // A wait that outlives its deadline never ends: it is stopped well after it.
    int status = 0;
    pid_t ended = 0;
    const auto limit = std::chrono::steady_clock::now() + 4 * wait;
    while ((ended = ::waitpid(child, &status, WNOHANG)) == 0 &&
           std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(10ms);
    if (ended == 0) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
        FAIL() << "the wait went on past its deadline";
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "status " << status << " (1: it ended before its deadline; 10 + the result: not busy)";
    EXPECT_EQ(readFile(list), " 10,A,\r\n");
    EXPECT_EQ(filesIn(dir.path()), kListAlone);
}

TEST(Deadline, TheWaitEndsOnTimeWhateverSignalsComeMeanwhile)
{
    expectTheWaitToEndOnTime(1s);
}

// The wait that players and the command line get, in full (slow).
TEST(Deadline, TheRealWaitEndsOnTimeWhateverSignalsComeMeanwhile)
{
    expectTheWaitToEndOnTime(kLockTimeout);
}

// Dictionary::create makes a missing list with the bytes as given, and keeps one that stands.
TEST(Create, MakesAMissingListByteForByteAndKeepsOneThatStands)
{
    TempDir dir;
    const auto list = dir / "dico.txt";
    EXPECT_EQ(Dictionary(list).create(" 10,A,\n 20,,\n"), UpdateResult::Written);
    EXPECT_EQ(readFile(list), " 10,A,\n 20,,\n");
    EXPECT_EQ(Dictionary(list).create(" 10,B,\r\n"), UpdateResult::Unchanged);
    EXPECT_EQ(readFile(list), " 10,A,\n 20,,\n");
    EXPECT_EQ(filesIn(dir.path()), kListAlone);
    EXPECT_EQ(Dictionary(dir / "absent" / "dico.txt").create(" 10,A,\r\n"),
              UpdateResult::Unwritable);
    EXPECT_FALSE(std::filesystem::exists(dir / "absent"));
}

TEST(Update, AReadOnlyListIsNotAllowedAndANonRegularOneUnreadable)
{
    TempDir dir;
    writeFile(dir / "dico.txt", " 10,A,\r\n");
    ::chmod((dir / "dico.txt").c_str(), 0444);
    EXPECT_EQ(put(Dictionary(dir / "dico.txt"), " 10,B,"), UpdateResult::NotAllowed);
    EXPECT_EQ(readFile(dir / "dico.txt"), " 10,A,\r\n");
    EXPECT_EQ(filesIn(dir.path()), kListAlone);

    TempDir other;
    std::filesystem::create_directory(other / "dico.txt");
    EXPECT_EQ(put(Dictionary(other / "dico.txt"), " 10,B,"), UpdateResult::Unreadable);
    EXPECT_TRUE(std::filesystem::is_directory(other / "dico.txt"));
}

// The lock refused by a file system without a lock service (NFS without it): an unlocked write
// could lose another writer's words, so nothing is written, and the player is told why.
TEST(Update, AFileSystemThatRefusesEveryLockIsToldAndNothingIsWritten)
{
    TempDir dir;
    const std::string old = " 10,CHAT,,,,,,,,,,\r\n";
    writeFile(dir / "dico.txt", old);
    Dictionary dictionary(dir / "dico.txt");
    SystemCalls calls;
    calls.flock = failsWith<int>(ENOLCK);
    bool created = false;
    const SystemCalls real;
    calls.openat = [&](int folder, const char* name, int flags, mode_t mode) {
        created = created || (flags & O_CREAT);
        return real.openat(folder, name, flags, mode);
    };
    dictionary.setSystemCalls(calls);
    FakeDisplay display;
    display.answer = "LOUP";
    EXPECT_EQ(addWord(dictionary, display), CommandOutcome::Unwritable);
    EXPECT_EQ(display.messages,
              (std::vector<testing::Message>{
                  {"LE JEU DU ZORVA",
                   "Le dictionnaire n'a pas \xC3\xA9t\xC3\xA9 enregistr\xC3\xA9, car son "
                   "syst\xC3\xA8me de fichiers refuse les verrous (sur un partage NFS, le service "
                   "de verrous doit tourner) :\n" +
                       (dir / "dico.txt").string() + "\n",
                   MessageIcon::Critical}}));
    EXPECT_FALSE(created);
    EXPECT_EQ(readFile(dir / "dico.txt"), old);
    EXPECT_EQ(filesIn(dir.path()), kListAlone);
}

// A file system without extended attributes (ENOTSUP) has no ACL to keep: the list is written.
TEST(Acl, AFileSystemWithoutExtendedAttributesHasNoAclToKeep)
{
    TempDir dir;
    writeFile(dir / "dico.txt", " 10,A,\r\n");
    Dictionary dictionary(dir / "dico.txt");
    SystemCalls calls;
    calls.fgetxattr = failsWith<ssize_t>(ENOTSUP);
    calls.fremovexattr = failsWith<int>(ENOTSUP);
    calls.fsetxattr = failsWith<int>(ENOTSUP);
    dictionary.setSystemCalls(calls);
    EXPECT_EQ(put(dictionary, " 10,B,"), UpdateResult::Written);
    EXPECT_EQ(readFile(dir / "dico.txt"), " 10,B,\r\n");
    EXPECT_EQ(filesIn(dir.path()), kListAlone);
}

TEST(Update, CreatesAMissingListFromAnInitialTextNeverOverAnother)
{
    TempDir dir;
    const auto file = dir / "dico.txt";
    // Without an initial text, a missing list is a read error, and nothing is made for it.
    EXPECT_EQ(Dictionary(file).update([](std::string&) { return true; }), UpdateResult::Unreadable);
    EXPECT_TRUE(filesIn(dir.path()).empty());
    const mode_t mask = ::umask(027);
    const auto result =
        Dictionary(file).update([](std::string&) { return true; }, std::string_view(" 10,A,\r\n"));
    ::umask(mask);
    ASSERT_EQ(result, UpdateResult::Written);
    EXPECT_EQ(readFile(file), " 10,A,\r\n");
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(filesIn(dir.path()), kListAlone);

    // A list already there is read, not the initial text.
    std::string seen;
    ASSERT_EQ(Dictionary(file).update(
                  [&](std::string& bytes) {
                      seen = bytes;
                      return false;
                  },
                  std::string_view(" 10,AUTRE,\r\n")),
              UpdateResult::Unchanged);
    EXPECT_EQ(seen, " 10,A,\r\n");

    // A list that another writer makes just before the new one is put in place (there is no
    // lock on a missing list) is kept, and the change goes into it.
    TempDir race;
    Dictionary racing(race / "dico.txt");
    const SystemCalls real;
    SystemCalls meanwhile;
    meanwhile.linkat = [&](int fromDir, const char* from, int toDir, const char* to) {
        writeFile(race / "dico.txt", " 10,AUTRE,\r\n");
        return real.linkat(fromDir, from, toDir, to);
    };
    racing.setSystemCalls(meanwhile);
    std::vector<std::string> texts;
    EXPECT_EQ(racing.update(
                  [&](std::string& bytes) {
                      texts.push_back(bytes);
                      bytes += " 20,B,\r\n";
                      return true;
                  },
                  std::string_view(" 10,A,\r\n")),
              UpdateResult::Written);
    EXPECT_EQ(texts, (std::vector<std::string>{" 10,A,\r\n", " 10,AUTRE,\r\n"}));
    EXPECT_EQ(readFile(race / "dico.txt"), " 10,AUTRE,\r\n 20,B,\r\n");
    EXPECT_EQ(filesIn(race.path()), kListAlone);
}

TEST(Update, ReadsTheShippedListAndWritesThePlayersOwn)
{
    TempDir dir;
    writeFile(dir / "shipped", " 10,A,\r\n");
    std::filesystem::create_directory(dir / "player");
    const ListLocation where{dir / "shipped", dir / "player" / "dico.txt"};
    Dictionary dictionary([&] { return where; });
    EXPECT_EQ(dictionary.slotCount(), 10);
    ASSERT_EQ(dictionary.update([](std::string& bytes) {
        bytes += " 20,B,\r\n";
        return true;
    }),
              UpdateResult::Written);
    EXPECT_EQ(readFile(dir / "player" / "dico.txt"), " 10,A,\r\n 20,B,\r\n");
    EXPECT_EQ(readFile(dir / "shipped"), " 10,A,\r\n");

    // Where the player's folder cannot hold a list, nothing is written.
    const ListLocation nowhere{dir / "shipped", dir / "absent" / "dico.txt"};
    EXPECT_EQ(Dictionary([&] { return nowhere; }).update([](std::string&) { return true; }),
              UpdateResult::Unwritable);
    EXPECT_FALSE(std::filesystem::exists(dir / "absent"));
}

// Who may read or change the list is what it was: its access ACL kept exactly, never widened
// (a list without one gets none from its folder's default ACL), while a new list still takes
// the folder's default ACL.
TEST(Acl, TheListsAccessIsKeptExactlyAndANewListTakesTheFoldersDefault)
{
    TempDir dir;
    if (const auto why = testing::aclsUnsupportedIn(dir.path()))
        GTEST_SKIP() << *why;
    const auto named = dir / "named";
    std::filesystem::create_directory(named);
    writeFile(named / "dico.txt", " 10,A,\r\n");
    ASSERT_TRUE(testing::setfacl("-m u:4302:rw,g::r,o::-", named / "dico.txt"));
    const auto before = testing::accessAcl(named / "dico.txt");
    ASSERT_TRUE(before);
    ASSERT_EQ(put(Dictionary(named / "dico.txt"), " 10,B,"), UpdateResult::Written);
    EXPECT_EQ(testing::accessAcl(named / "dico.txt"), before);
    struct stat info {};
    ASSERT_EQ(::stat((named / "dico.txt").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0660u); // the group bits show the ACL's mask, as before

    const auto inheriting = dir / "inheriting";
    std::filesystem::create_directory(inheriting);
    writeFile(inheriting / "dico.txt", " 10,A,\r\n");
    ::chmod((inheriting / "dico.txt").c_str(), 0600);
    ASSERT_TRUE(testing::setfacl("-d -m u:4302:rw", inheriting));
    ASSERT_EQ(put(Dictionary(inheriting / "dico.txt"), " 10,B,"), UpdateResult::Written);
    EXPECT_FALSE(testing::accessAcl(inheriting / "dico.txt"));
    ASSERT_EQ(::stat((inheriting / "dico.txt").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    ASSERT_EQ(Dictionary(inheriting / "new.txt").create(" 10,A,\r\n"), UpdateResult::Written);
    const auto inherited = testing::accessAcl(inheriting / "new.txt");
    ASSERT_TRUE(inherited);
    EXPECT_NE(inherited->find("\x02\x00\x06\x00\xCE\x10\x00\x00", 0, 8), std::string::npos)
        << "user 4302 (0x10CE) may read and write";
}

// Where a rename would not keep the list as its owner set it (its folder takes no file of this
// writer's, its group or its ACL would not go onto a new file), the list is rewritten in place:
// the same file, with its bytes changed and nothing else, and nothing left beside it.
TEST(Update, WhereARenameWouldNotKeepTheListItIsWrittenInPlace)
{
    TempDir top;
    const bool acls = !testing::aclsUnsupportedIn(top.path());
    const std::vector<std::pair<const char*, std::function<void(SystemCalls&)>>> rows{
        {"folder_refuses_eacces", failsOnCreate(EACCES)},
        {"folder_refuses_eperm", failsOnCreate(EPERM)},
        {"group_not_kept", [](SystemCalls& c) { c.fchown = failsWith<int>(EPERM); }},
        {"acl_not_kept", [](SystemCalls& c) { c.fsetxattr = failsWith<int>(EPERM); }},
    };
    for (const auto& [name, fail] : rows) {
        TempDir dir;
        const auto list = dir / "dico.txt";
        writeFile(list, " 10,CHAT,,,,,,,,,,\r\n");
        ::chmod(list.c_str(), 0640);
        if (acls) {
            ASSERT_TRUE(testing::setfacl("-m u:4302:rw", list));
        }
        const auto acl = testing::accessAcl(list);
        struct stat before {};
        ASSERT_EQ(::stat(list.c_str(), &before), 0);
        Dictionary dictionary(list);
        SystemCalls calls;
        fail(calls);
        dictionary.setSystemCalls(calls);
        FakeDisplay display;
        display.answer = "LOUP";
        EXPECT_EQ(addWord(dictionary, display), CommandOutcome::Changed) << name;
        EXPECT_EQ(readFile(list), " 10,CHAT,LOUP,,,,,,,,,\r\n") << name;
        struct stat after {};
        ASSERT_EQ(::stat(list.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino) << name << ": the same file";
        EXPECT_EQ(after.st_mode, before.st_mode) << name;
        EXPECT_EQ(testing::accessAcl(list), acl) << name;
        EXPECT_EQ(filesIn(dir.path()), kListAlone) << name;
    }
}

// A call that a signal interrupts is made again: the lock's tries, and the writes of a rename and
// of a rewrite in place.
TEST(Update, InterruptedCallsAreMadeAgain)
{
    for (const bool inPlace : {false, true}) {
        TempDir dir;
        writeFile(dir / "dico.txt", " 10,CHAT,,,,,,,,,,\r\n");
        SystemCalls calls;
        if (inPlace)
            failsOnCreate(EACCES)(calls);
        const auto interrupted = [](auto real) {
            return [real, interrupt = std::make_shared<bool>(false)](auto... arguments) {
                *interrupt = !*interrupt;
                if (*interrupt) {
                    errno = EINTR;
                    return decltype(real(arguments...))(-1);
                }
                return real(arguments...);
            };
        };
        // Every call that a signal can interrupt (over NFS, an open, a sync and a cut too) is
        // interrupted once before each time it goes through.
        calls.openat = interrupted(calls.openat);
        calls.pread = interrupted(calls.pread);
        calls.pwrite = interrupted(calls.pwrite);
        calls.flock = interrupted(calls.flock);
        calls.fsync = interrupted(calls.fsync);
        calls.ftruncate = interrupted(calls.ftruncate);
        Dictionary dictionary(dir / "dico.txt");
        dictionary.setSystemCalls(calls);
        FakeDisplay display;
        display.answer = "LOUP";
        EXPECT_EQ(addWord(dictionary, display), CommandOutcome::Changed) << inPlace;
        EXPECT_EQ(readFile(dir / "dico.txt"), " 10,CHAT,LOUP,,,,,,,,,\r\n") << inPlace;
        EXPECT_EQ(filesIn(dir.path()), kListAlone) << inPlace;
        display.answer = "CHAT";
        EXPECT_EQ(deleteWord(dictionary, display), CommandOutcome::Changed) << inPlace;
        EXPECT_EQ(dictionary.readBytes(), " 10,,LOUP,,,,,,,,,\r\n") << inPlace;
        EXPECT_EQ(dictionary.slotCount(), 10) << inPlace;
    }
}

// The writer's rare paths, as the system takes them: each row makes one call answer as it would
// there, and the add ends as the row says, the list holding what it says, nothing beside it.
struct RarePath {
    const char* name;
    const char* before; // the list's bytes, or nothing for no list
    std::function<void(SystemCalls&, const std::filesystem::path& list)> answer;
    UpdateResult result;
    const char* after;
};

void PrintTo(const RarePath& row, std::ostream* out)
{
    *out << row.name;
}

class WriterRarePath : public ::testing::TestWithParam<RarePath> {};

TEST_P(WriterRarePath, EndsAsTheSystemToldIt)
{
    const RarePath& row = GetParam();
    TempDir dir;
    const auto list = dir / "dico.txt";
    if (row.before != nullptr)
        writeFile(list, row.before);
    SystemCalls calls;
    row.answer(calls, list);
    Dictionary dictionary(list);
    dictionary.setSystemCalls(calls);
    // Adds LOUP to the list, or makes it with LOUP alone.
    const UpdateResult result = dictionary.update(
        [](std::string& bytes) {
            if (bytes.find(",LOUP,") != std::string::npos)
                return false;
            bytes.insert(bytes.find(',') + 1, "LOUP");
            return true;
        },
        std::string_view(" 10,,\r\n"));
    EXPECT_EQ(result, row.result);
    if (row.after != nullptr) {
        EXPECT_EQ(readFile(list), row.after);
    } else {
        EXPECT_FALSE(std::filesystem::exists(list));
    }
    EXPECT_EQ(filesIn(dir.path()), row.after != nullptr ? kListAlone : std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Rows, WriterRarePath,
    ::testing::Values(
        // Over NFS, a link whose reply was lost is sent again and says EEXIST: the temporary's
        // two links tell that the new list is this writer's.
        RarePath{"link_reply_lost", nullptr,
                 [](SystemCalls& c, const std::filesystem::path&) {
                     c.linkat = [real = c.linkat](int fromDir, const char* from, int toDir,
                                                  const char* to) {
                         real(fromDir, from, toDir, to);
                         errno = EEXIST;
                         return -1;
                     };
                 },
                 UpdateResult::Written, " 10,LOUP,\r\n"},
        // No hard links (vfat, exFAT): a rename that replaces nothing makes the list.
        RarePath{
            "no_hard_links", nullptr,
            [](SystemCalls& c, const std::filesystem::path&) { c.linkat = failsWith<int>(EPERM); },
            UpdateResult::Written, " 10,LOUP,\r\n"},
        // ... and never over a list that another writer made meanwhile: that one gets the word.
        RarePath{"no_hard_links_and_a_list_made_meanwhile", nullptr,
                 [](SystemCalls& c, const std::filesystem::path& list) {
                     c.linkat = [list](int, const char*, int, const char*) {
                         writeFile(list, " 10,,OURS,\r\n");
                         errno = EPERM;
                         return -1;
                     };
                 },
                 UpdateResult::Written, " 10,LOUP,OURS,\r\n"},
        // A temporary's name that another writer took: another name is chosen.
        RarePath{"temporary_name_taken", " 10,,\r\n",
                 [](SystemCalls& c, const std::filesystem::path&) {
                     c.openat = [real = c.openat, taken = std::make_shared<bool>(false)](
                                    int dir, const char* name, int flags, mode_t mode) {
                         if ((flags & O_CREAT) && !*taken) {
                             *taken = true;
                             errno = EEXIST;
                             return -1;
                         }
                         return real(dir, name, flags, mode);
                     };
                 },
                 UpdateResult::Written, " 10,LOUP,\r\n"},
        // The temporary's write-back fails, as NFS may tell only at close.
        RarePath{"close_eio", " 10,,\r\n",
                 [](SystemCalls& c, const std::filesystem::path&) {
                     c.close = [real = c.close](int fd) {
                         const bool temporary = (::fcntl(fd, F_GETFL) & O_ACCMODE) == O_WRONLY;
                         real(fd);
                         if (temporary)
                             errno = EIO;
                         return temporary ? -1 : 0;
                     };
                 },
                 UpdateResult::Unwritable, " 10,,\r\n"},
        // An immutable list (chattr +i) refuses even root: that is no right to change it.
        RarePath{"immutable_list", " 10,,\r\n",
                 [](SystemCalls& c, const std::filesystem::path&) {
                     c.openat = [real = c.openat](int dir, const char* name, int flags,
                                                  mode_t mode) {
                         if ((flags & O_ACCMODE) == O_RDWR) {
                             errno = EPERM;
                             return -1;
                         }
                         return real(dir, name, flags, mode);
                     };
                 },
                 UpdateResult::NotAllowed, " 10,,\r\n"},
        // A list removed between the first look and the open for writing is made anew.
        RarePath{"list_removed_meanwhile", " 10,OURS,\r\n",
                 [](SystemCalls& c, const std::filesystem::path& list) {
                     c.openat = [real = c.openat, list, once = std::make_shared<bool>(false)](
                                    int dir, const char* name, int flags, mode_t mode) {
                         if ((flags & O_ACCMODE) == O_RDWR && !*once) {
                             *once = true;
                             std::filesystem::remove(list);
                         }
                         return real(dir, name, flags, mode);
                     };
                 },
                 UpdateResult::Written, " 10,LOUP,\r\n"},
        // A file system without extended attributes (vfat, exFAT) has no ACL to keep: the
        // owner's list is still written by a rename, not in place (refused here to tell them).
        RarePath{"no_extended_attributes", " 10,,\r\n",
                 [](SystemCalls& c, const std::filesystem::path& list) {
                     c.fgetxattr = [](int, const char*, void*, std::size_t) -> ssize_t {
                         errno = ENOTSUP;
                         return -1;
                     };
                     c.fremovexattr = [](int, const char*) {
                         errno = ENOTSUP;
                         return -1;
                     };
                     c.pwrite = [real = c.pwrite, list](int fd, const void* bytes, std::size_t size,
                                                        off_t offset) {
                         struct stat written {};
                         struct stat listed {};
                         if (::fstat(fd, &written) == 0 && ::stat(list.c_str(), &listed) == 0 &&
                             written.st_ino == listed.st_ino) {
                             errno = EIO;
                             return ssize_t(-1);
                         }
                         return real(fd, bytes, size, offset);
                     };
                 },
                 UpdateResult::Written, " 10,LOUP,\r\n"}),
    [](const auto& row) { return std::string(row.param.name); });

// Ctrl-C, kill or a logout in the middle of a write, by a rename or in place: the write ends
// first, and the program then ends by that signal, as a shell expects, with nothing left beside
// the list. A signal the program was told to ignore (nohup) stays ignored: the program goes on.
TEST(Update, AWriteEndedByASignalLeavesNothingBehindAndEndsByThatSignal)
{
    const std::string after = " 10,CHAT,LOUP,,,,,,,,,\r\n";
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        for (const auto& [inPlace, ignored] :
             {std::pair{false, false}, std::pair{true, false}, std::pair{false, true}}) {
            TempDir dir;
            writeFile(dir / "dico.txt", " 10,CHAT,,,,,,,,,,\r\n");
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                if (ignored)
                    std::signal(signal, SIG_IGN);
                holdEndingSignalsDuringWrites();
                SystemCalls calls;
                if (inPlace)
                    failsOnCreate(EACCES)(calls);
                const auto raising = [signal](auto real) {
                    return [real, signal](auto... arguments) {
                        ::raise(signal);
                        return real(arguments...);
                    };
                };
                calls.pwrite = raising(calls.pwrite);
                Dictionary dictionary(dir / "dico.txt");
                dictionary.setSystemCalls(calls);
                FakeDisplay display;
                display.answer = "LOUP";
                addWord(dictionary, display);
                ::_exit(0);
            }
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            const std::string row = std::string(::strsignal(signal)) +
                                    (inPlace ? ", in place" : "") + (ignored ? ", ignored" : "");
            if (ignored)
                EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << row;
            else
                EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << row;
            EXPECT_EQ(readFile(dir / "dico.txt"), after) << row;
            EXPECT_EQ(filesIn(dir.path()), kListAlone) << row;
        }
    }
}

// Readers share the lock: they wait while a writer holds it alone and then read the list as it
// stands; kept past the deadline they read nothing and say why; where no lock can be had but for
// another's, they read all the same.
TEST(Read, WaitsForAWriterAndReadsAllTheSameWhereNoLockCanBeHad)
{
    TempDir dir;
    const auto list = dir / "dico.txt";
    writeFile(list, " 10,A,\r\n");
    {
        auto writer = std::make_unique<testing::HeldLock>(list);
        // Longer than a second: a wait cut short would give up first.
        std::thread done([&] {
            std::this_thread::sleep_for(1500ms);
            writeFile(list, " 10,B,\r\n");
            writer.reset();
        });
        EXPECT_EQ(Dictionary(list).readBytes(), " 10,B,\r\n") << "read before the writer was done";
        done.join();
    }
    for (const int error : {ENOLCK, EBADF, EINVAL, ENOTSUP}) {
        Dictionary dictionary(list);
        SystemCalls calls;
        calls.flock = failsWith<int>(error);
        dictionary.setSystemCalls(calls);
        EXPECT_EQ(dictionary.readBytes(), " 10,B,\r\n") << "errno " << error;
        EXPECT_EQ(dictionary.slotCount(), 10) << "errno " << error;
    }
    const testing::HeldLock writer(list);
    Dictionary dictionary(list);
    dictionary.setLockWait(300ms);
    // The slot count, taken whenever the window comes to the front, tries once and never waits.
    int tries = 0;
    SystemCalls counted;
    counted.flock = [&tries, real = counted.flock](int fd, int operation) {
        ++tries;
        return real(fd, operation);
    };
    dictionary.setSystemCalls(counted);
    EXPECT_EQ(dictionary.slotCount(), 0);
    EXPECT_EQ(tries, 1);
    EXPECT_EQ(dictionary.readBytes(), std::nullopt);
    FakeDisplay display;
    tellFailure(dictionary, display, UpdateResult::Unreadable);
    EXPECT_EQ(display.messages,
              (std::vector<testing::Message>{
                  {"LE JEU DU ZORVA",
                   messages::unreadable(list.string(),
                                        "une écriture l'occupe encore, réessayez dans un instant"),
                   MessageIcon::Critical}}));
}

} // namespace
} // namespace zorva
