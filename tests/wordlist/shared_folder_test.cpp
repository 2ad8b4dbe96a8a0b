// Lists in folders that several users share: a link that another user left in a sticky
// world-writable folder is followed exactly when the kernel lets the player open it, and a list
// shared by a group stays shared after a member's write. Run as root, each user is a child
// process that switches its ids as setpriv --reuid --regid --groups does, so no account is
// needed; the machine's sysctl settings are never changed.
#include "support.h"
#include "wordlist/dictionary.h"

#include <fcntl.h>
#include <grp.h>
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
        const UpdateResult result = Dictionary(link).update([](std::string& text) {
            text += "\r\n 20,ZORVA,,,,,,,,,,";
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
    if (outcome == 0) {
        EXPECT_EQ(readFile(notes), "mes notes\r\n 20,ZORVA,,,,,,,,,,\r\n");
        EXPECT_EQ(filesIn(real / "prof"),
                  (std::vector<std::string>{".notes.txt.lock", "notes.txt"}));
    } else {
        EXPECT_EQ(readFile(notes), "mes notes\n");
        EXPECT_EQ(filesIn(real / "prof"), std::vector<std::string>{"notes.txt"});
    }
    EXPECT_EQ(filesIn(shared), std::vector<std::string>{"classe.txt"});
}

TEST(SharedFolder, AClassListKeepsItsGroupAndModeAfterAPupilsWrite)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root, to act as a teacher and pupils without accounts";
    constexpr gid_t kClass = 4300;
    const User teacher{4201, 4201, {4201, kClass}};
    const std::vector<User> pupils{{4202, 4202, {4202, kClass}}, {4203, 4203, {4203, kClass}}};
    TempDir dir;
    const auto real = std::filesystem::canonical(dir.path());
    ASSERT_EQ(::chmod(real.c_str(), 0755), 0);
    // No set-group-id bit on the folder: the group of a new file is then the writer's own.
    const auto folder = real / "classe";
    std::filesystem::create_directory(folder);
    own(folder, teacher, kClass, 0775);
    const auto list = folder / "dico.txt";
    writeFile(list, " 10,CHAT,,,,,,,,,,\r\n");
    own(list, teacher, kClass, 0664);

    for (const User& pupil : pupils) {
        const std::string line = " " + std::to_string(pupil.uid) + "0,MOT,";
        const auto write = [&] {
            return Dictionary(list).update([&](std::string& text) {
                text += "\r\n" + line;
                return true;
            }) == UpdateResult::Written
                       ? 0
                       : 1;
        };
        EXPECT_EQ(runAs(pupil, write), 0) << pupil.uid;
        EXPECT_NE(readFile(list).find(line + "\r\n"), std::string::npos) << pupil.uid;
        struct stat info {};
        ASSERT_EQ(::stat(list.c_str(), &info), 0);
        EXPECT_EQ(info.st_uid, pupil.uid); // only root may give a file away
        EXPECT_EQ(info.st_gid, kClass) << pupil.uid;
        EXPECT_EQ(info.st_mode & 07777, 0664u) << pupil.uid;
    }
}

} // namespace
} // namespace zorva
