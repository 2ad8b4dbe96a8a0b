// Lists in folders that several users share: a link that another user left in a sticky
// world-writable folder is followed exactly when the kernel lets the player open it; a class list
// stays shared whatever each pupil's umask; a pupil who may not write the list leaves it as it
// is; root's write leaves a list its owner's; a user an ACL names keeps that right. Run as root,
// each user is a child process that switches its ids as setpriv --reuid --regid --groups does, so
// no account is needed; the machine's sysctl settings are never changed.
#include "acl.h"
#include "cli/command_line.h"
#include "support.h"
#include "wordlist/add_word.h"
#include "wordlist/delete_word.h"

#include <fcntl.h>
#include <grp.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zorva {
namespace {

using testing::filesIn;
using testing::readFile;
using testing::TempDir;
using testing::writeFile;

struct User {
    uid_t uid;
    gid_t gid;
    std::vector<gid_t> groups;
};

// Runs body in a child process as user; its result is the child's exit status. -1 when the
// child could not become user or did not exit.
int runAs(const User& user, const std::function<int()>& body)
{
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgroups(user.groups.size(), user.groups.data()) != 0 ||
            ::setresgid(user.gid, user.gid, user.gid) != 0 ||
            ::setresuid(user.uid, user.uid, user.uid) != 0)
            ::_exit(100);
        ::_exit(body());
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

void own(const std::filesystem::path& path, const User& user, gid_t gid, mode_t mode)
{
    ASSERT_EQ(::chown(path.c_str(), user.uid, gid), 0) << path;
    ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path;
}

// A folder "classe" in dir, as the owner given made it, where the other users may reach it (a
// temporary folder is private).
std::filesystem::path classFolder(const TempDir& dir, const User& owner, gid_t gid, mode_t mode)
{
    const auto real = std::filesystem::canonical(dir.path());
    EXPECT_EQ(::chmod(real.c_str(), 0755), 0);
    const auto folder = real / "classe";
    std::filesystem::create_directory(folder);
    own(folder, owner, gid, mode);
    return folder;
}

std::string sysctl(const char* name)
{
    std::string value = readFile(std::string("/proc/sys/fs/") + name);
    return value.empty() ? "unknown" : value.substr(0, value.find('\n'));
}

TEST(SharedFolder, ALinkOfAnotherUserIsFollowedExactlyWhenThePlayersOwnOpenSucceeds)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root, to act as two other users without accounts";
    const User teacher{4101, 4101, {4101}};
    const User other{4102, 4102, {4102}};
    TempDir dir;
    const auto real = std::filesystem::canonical(dir.path());
    ASSERT_EQ(::chmod(real.c_str(), 0755), 0);
    // The teacher's notes, in a folder of the teacher's own.
    std::filesystem::create_directory(real / "prof");
    own(real / "prof", teacher, teacher.gid, 0755);
    const auto notes = real / "prof" / "notes.txt";
    writeFile(notes, "mes notes\n");
    own(notes, teacher, teacher.gid, 0644);
    // A folder like /tmp: sticky, world-writable, root's; another user leaves a link there.
    const auto shared = real / "partage";
    std::filesystem::create_directory(shared);
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    const auto link = shared / "classe.txt";
    ASSERT_EQ(runAs(other, [&] { return ::symlink(notes.c_str(), link.c_str()) == 0 ? 0 : 1; }), 0);

    // 0: the teacher's open of the link succeeds and so does the write; 1: both are refused,
    // the list told unreadable; anything else: they disagree.
    const int outcome = runAs(teacher, [&] {
        const int fd = ::open(link.c_str(), O_RDONLY | O_CLOEXEC);
        const bool opens = fd >= 0;
        if (opens)
            ::close(fd);
        const UpdateResult result = Dictionary(link).update([](std::string& bytes) {
            bytes += " 20,ZORVA,,,,,,,,,,\r\n";
            return true;
        });
        if (opens && result == UpdateResult::Written)
            return 0;
        if (!opens && result == UpdateResult::Unreadable)
            return 1;
        return 10 + static_cast<int>(result) + (opens ? 10 : 0);
    });
    ASSERT_TRUE(outcome == 0 || outcome == 1)
        << "outcome " << outcome << ", fs.protected_symlinks = " << sysctl("protected_symlinks");
    std::cout << "fs.protected_symlinks = " << sysctl("protected_symlinks") << ": the link was "
              << (outcome == 0 ? "followed" : "refused") << "\n";
    EXPECT_EQ(readFile(notes), outcome == 0 ? "mes notes\n 20,ZORVA,,,,,,,,,,\r\n" : "mes notes\n");
    EXPECT_EQ(filesIn(real / "prof"), std::vector<std::string>{"notes.txt"});
    EXPECT_EQ(filesIn(shared), std::vector<std::string>{"classe.txt"});
}

// The real system calls, counting the files that the writer tries to make.
SystemCalls countingCreates(int& creates)
{
    SystemCalls calls;
    calls.openat = [&creates, real = SystemCalls()](int dir, const char* name, int flags,
                                                    mode_t mode) {
        creates += (flags & O_CREAT) != 0;
        return real.openat(dir, name, flags, mode);
    };
    return calls;
}

// Adds word as user, with this umask; 0 when the word went in, 2 when it went in but the user
// tried to make a file beside another's list (a file of the user's own, left there by a crash).
int addAs(const User& user, mode_t umask, const std::filesystem::path& list, std::string word)
{
    return runAs(user, [&] {
        ::umask(umask);
        testing::FakeDisplay display;
        display.answer = std::move(word);
        int creates = 0;
        Dictionary dictionary(list);
        dictionary.setSystemCalls(countingCreates(creates));
        struct stat info {};
        const bool someoneElses = ::stat(list.c_str(), &info) == 0 && info.st_uid != ::geteuid();
        if (addWord(dictionary, display) != CommandOutcome::Changed)
            return 1;
        return someoneElses && creates > 0 ? 2 : 0;
    });
}

// A class folder: a pupil whose umask lets nobody else read their files writes first, then two
// other pupils add. The list stays the class's, the folder holds nothing but the list, and no
// pupil is locked out. With a set-group-id folder, and without one, where only the write keeps
// the group.
struct Access {
    uid_t owner;
    gid_t group;
    mode_t mode;
    std::optional<std::string> acl;
    bool operator==(const Access&) const = default;
};

Access accessOf(const std::filesystem::path& path)
{
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return {info.st_uid, info.st_gid, info.st_mode & 07777, testing::accessAcl(path)};
}

// Deletes word as user; 0 when it went.
int deleteAs(const User& user, const std::filesystem::path& list, std::string word)
{
    return runAs(user, [&] {
        testing::FakeDisplay display;
        display.answer = std::move(word);
        return deleteWord(Dictionary(list), display) == CommandOutcome::Changed ? 0 : 1;
    });
}

// The teacher's list, in the teacher's folder or in one the class may write, sticky or not: the
// pupils' adds and deletes change its words, and never its owner, group, mode or ACL; the teacher
// can still make it read-only for them, and no file is left beside it.
TEST(SharedFolder, PupilsChangeTheWordsOfTheTeachersListAndNothingElse)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root, to act as a teacher and pupils without accounts";
    constexpr gid_t kClass = 4300;
    constexpr gid_t kTeachers = 4310;
    const User teacher{4201, 4201, {4201, kClass, kTeachers}};
    const std::vector<User> pupils{
        {4202, 4202, {4202, kClass}}, {4203, 4203, {4203, kClass}}, {4204, 4204, {4204}}};
    const std::vector<std::string> words{"LOUP", "OURS", "LYNX"};
    TempDir top;
    const bool acls = !testing::aclsUnsupportedIn(top.path());
    for (const mode_t folderMode : {02755u, 02775u, 03775u, 01777u}) {
        TempDir dir;
        const auto folder = classFolder(dir, teacher, kClass, folderMode);
        const auto list = folder / "dico.txt";
        writeFile(list, " 10,CHAT,,,,,,,,,,\r\n");
        // The class may write it; the third pupil, in no group of the list's, through its ACL.
        own(list, teacher, kClass, 0664);
        if (acls) {
            ASSERT_TRUE(testing::setfacl("-m u:4204:rw", list));
        }
        const Access before = accessOf(list);
        const std::string where = "folder " + std::to_string(folderMode);

        for (std::size_t i = 0; i < pupils.size(); ++i) {
            if (!acls && pupils[i].groups.size() == 1)
                continue;
            EXPECT_EQ(addAs(pupils[i], i == 0 ? 077 : 022, list, words[i]), 0)
                << "pupil " << pupils[i].uid << ", " << where;
            EXPECT_EQ(accessOf(list), before) << "pupil " << pupils[i].uid << ", " << where;
        }
        EXPECT_EQ(deleteAs(pupils[1], list, "CHAT"), 0) << where;
        EXPECT_EQ(accessOf(list), before) << where;
        const std::string text = readFile(list);
        EXPECT_EQ(text.find(",CHAT,"), std::string::npos) << where;
        EXPECT_NE(text.find(",LOUP,"), std::string::npos) << where;
        EXPECT_NE(text.find(",OURS,"), std::string::npos) << where;
        EXPECT_EQ(filesIn(folder), std::vector<std::string>{"dico.txt"}) << where;

        // The list is still the teacher's: she makes it read-only for the class.
        EXPECT_EQ(runAs(teacher, [&] { return ::chmod(list.c_str(), 0644) == 0 ? 0 : 1; }), 0)
            << where;
        EXPECT_EQ(addAs(pupils[0], 022, list, "PUMA"), 1) << where;
        EXPECT_EQ(readFile(list), text) << where;
    }
}

// A pupil whose umask keeps everything private makes the first list of a setgid class folder:
// the class may read and change it all the same.
TEST(SharedFolder, ANewListInASetgidFolderIsTheGroupsWhateverTheUmask)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root, to act as pupils without accounts";
    constexpr gid_t kClass = 4300;
    const User first{4202, 4202, {4202, kClass}};
    const User second{4203, 4203, {4203, kClass}};
    for (const mode_t folderMode : {02775u, 0775u}) {
        TempDir dir;
        const auto folder = classFolder(dir, User{0, 0, {0}}, kClass, folderMode);
        const auto list = folder / "dico.txt";
        ASSERT_EQ(runAs(first,
                        [&] {
                            ::umask(077);
                            const auto made = Dictionary(list).update(
                                [](std::string& bytes) {
                                    bytes = " 10,CHAT,,,,,,,,,,\r\n";
                                    return true;
                                },
                                "");
                            return made == UpdateResult::Written ? 0 : 1;
                        }),
                  0);
        const Access made = accessOf(list);
        EXPECT_EQ(made.owner, first.uid);
        if (folderMode & S_ISGID) {
            EXPECT_EQ(made.group, kClass);
            EXPECT_EQ(made.mode, 0660u) << "the group reads and writes it; no one else";
            EXPECT_EQ(addAs(second, 022, list, "LOUP"), 0);
            EXPECT_EQ(accessOf(list), made);
        } else {
            EXPECT_EQ(made.mode, 0600u) << "elsewhere the umask decides, as for any file";
        }
    }
}

// A pupil who may write the class folder but not the teacher's list: the command line's add is
// refused (exit 2, the reason on standard error), and the list keeps its bytes, owner and mode;
// the pupil still reads it, to play.
TEST(SharedFolder, APupilWhoMayNotWriteTheListLeavesItAsItIs)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root, to act as a teacher and a pupil without accounts";
    constexpr gid_t kClass = 4300;
    const User teacher{4201, 4201, {4201, kClass}};
    const User pupil{4202, 4202, {4202, kClass}};
    TempDir dir;
    const auto folder = classFolder(dir, teacher, kClass, 02775);
    const auto list = folder / "dico.txt";
    const std::string bytes = " 10,CHAT,,,,,,,,,,\r\n";
    writeFile(list, bytes);
    own(list, teacher, kClass, 0644);

    // 0: refused as expected; 1: the status differs; 2: the message differs; 3: unreadable.
    const int outcome = runAs(pupil, [&] {
        if (Dictionary(list).readBytes() != bytes)
            return 3;
        std::string add = "--add";
        std::string word = "loup";
        std::string name = "zorva";
        char* argv[] = {name.data(), add.data(), word.data(), nullptr};
        std::istringstream in;
        std::ostringstream out;
        std::ostringstream err;
        const auto dispatch = cli::runCommandLine(
            3, argv, [&] { return Dictionary(list); }, in, out, err);
        if (dispatch.exitStatus != cli::kFailure)
            return 1;
        return err.str() == "zorva: Vous n'avez pas le droit de modifier ce dictionnaire : " +
                                list.string() + "\n"
                   ? 0
                   : 2;
    });
    EXPECT_EQ(outcome, 0);
    EXPECT_EQ(readFile(list), bytes);
    struct stat info {};
    ASSERT_EQ(::stat(list.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, teacher.uid);
    EXPECT_EQ(info.st_gid, kClass);
    EXPECT_EQ(info.st_mode & 07777, 0644u);
    EXPECT_EQ(filesIn(folder), std::vector<std::string>{"dico.txt"});
}

// A right that the system refuses is told with its cause: a list the pupil may not read, and a
// new list in a folder the pupil may not write in. A list the pupil may write, in that folder, is
// written in place.
TEST(SharedFolder, ARefusedRightIsToldWithItsCause)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root, to act as a teacher and a pupil without accounts";
    const User teacher{4501, 4501, {4501}};
    const User pupil{4502, 4502, {4502}};
    TempDir dir;
    const auto real = std::filesystem::canonical(dir.path());
    ASSERT_EQ(::chmod(real.c_str(), 0755), 0);
    const auto folder = real / "prof";
    std::filesystem::create_directory(folder);
    own(folder, teacher, teacher.gid, 0755);
    const auto secret = folder / "secret.txt";
    const auto open = folder / "ouvert.txt";
    const std::string bytes = " 10,CHAT,,,,,,,,,,\r\n";
    writeFile(secret, bytes);
    own(secret, teacher, teacher.gid, 0600);
    writeFile(open, bytes);
    own(open, teacher, teacher.gid, 0666);

    const auto errorOf = [&](const std::filesystem::path& list, const char* command) {
        int pipeFds[2];
        EXPECT_EQ(::pipe(pipeFds), 0);
        const int status = runAs(pupil, [&]() -> int {
            ::close(pipeFds[0]);
            std::string name = "zorva";
            std::string action = command;
            std::string word = "loup";
            char* argv[] = {name.data(), action.data(), word.data(), nullptr};
            std::istringstream in;
            std::ostringstream out;
            std::ostringstream err;
            const auto dispatch = cli::runCommandLine(
                action == "--add" ? 3 : 2, argv, [&] { return Dictionary(list); }, in, out, err);
            const std::string said = err.str();
            return ::write(pipeFds[1], said.data(), said.size()) ==
                           static_cast<ssize_t>(said.size())
                       ? dispatch.exitStatus.value_or(101)
                       : 100;
        });
        ::close(pipeFds[1]);
        std::string said;
        char buffer[512];
        for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;)
            said.append(buffer, static_cast<std::size_t>(n));
        ::close(pipeFds[0]);
        return std::pair{status, said};
    };
    EXPECT_EQ(errorOf(secret, "--list"),
              std::pair(cli::kFailure, "zorva: Impossible de lire le dictionnaire, car vous n'avez "
                                       "pas le droit de le lire : " +
                                           secret.string() + "\n"));
    const auto fresh = folder / "nouveau.txt";
    EXPECT_EQ(errorOf(fresh, "--add"),
              std::pair(cli::kFailure, "zorva: Impossible d'enregistrer le dictionnaire, car vous "
                                       "n'avez pas le droit d'écrire dans son dossier : " +
                                           fresh.string() + "\n"));
    EXPECT_EQ(errorOf(open, "--add"), std::pair(0, std::string()));
    EXPECT_EQ(readFile(open), " 10,CHAT,LOUP,,,,,,,,,\r\n");
    EXPECT_EQ(filesIn(folder), (std::vector<std::string>{"ouvert.txt", "secret.txt"}));
}

TEST(SharedFolder, RootsWriteLeavesAPlayersListThePlayers)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root";
    TempDir dir;
    const auto list = dir / "dico.txt";
    writeFile(list, " 10,CHAT,,,,,,,,,,\r\n");
    const User player{4201, 4211, {4211}};
    own(list, player, player.gid, 0640);
    testing::FakeDisplay display;
    display.answer = "LOUP";
    ASSERT_EQ(addWord(Dictionary(list), display), CommandOutcome::Changed);
    struct stat info {};
    ASSERT_EQ(::stat(list.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, player.uid);
    EXPECT_EQ(info.st_gid, player.gid);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
}

// A list that gives a user who is neither its owner nor in its group the right to write, through
// an ACL: after its owner's write the ACL is still there, and that user can still add.
TEST(SharedFolder, AUserNamedByTheListsAclCanStillAddAfterTheOwnersWrite)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root, to act as two users without accounts";
    TempDir dir;
    if (const auto why = testing::aclsUnsupportedIn(dir.path()))
        GTEST_SKIP() << *why;
    const User teacher{4201, 4201, {4201}};
    const User named{4302, 4302, {4302}};
    const auto folder = classFolder(dir, teacher, teacher.gid, 0755);
    ASSERT_TRUE(testing::setfacl("-m u:4302:rwx", folder));
    const auto list = folder / "dico.txt";
    writeFile(list, " 10,CHAT,,,,,,,,,,\r\n");
    own(list, teacher, teacher.gid, 0640);
    ASSERT_TRUE(testing::setfacl("-m u:4302:rw", list));
    const auto acl = testing::accessAcl(list);
    ASSERT_TRUE(acl);

    EXPECT_EQ(addAs(teacher, 022, list, "LOUP"), 0);
    EXPECT_EQ(testing::accessAcl(list), acl);
    EXPECT_EQ(addAs(named, 022, list, "OURS"), 0);
    const std::string text = readFile(list);
    EXPECT_NE(text.find(",LOUP,"), std::string::npos);
    EXPECT_NE(text.find(",OURS,"), std::string::npos);
}

} // namespace
} // namespace zorva
