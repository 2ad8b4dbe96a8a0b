// Two machines that share a class folder, as two FUSE mounts of one folder, served by libfuse's
// low-level passthrough changed to behave as NFS: it refuses an exclusive lock on a file open only
// for reading, makes a file as its caller, and, in one of the two modes, hands a waiting lock over
// only when it is asked again, after 1 s, then 2, 4... as an NFSv4.0 client does. A lock on a file
// reaches the shared folder, a lock on a folder stays on its mount, and the mounts check rights.
// Twenty pupils who are not root, split over the two, add a word each at once, round after round,
// to the teacher's list of thousands of words in her folder, which they may not write: the list
// never shrinks and stays hers, every word told added is there, every failure told is true.
// Needs root and /dev/fuse; skipped otherwise.
#include "list_model.h"
#include "support.h"
#include "wordlist/add_word.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace zorva {
namespace {

using namespace std::chrono_literals;
using testing::filesIn;
using testing::readFile;
using testing::TempDir;
using testing::writeFile;

constexpr int kWriters = 20;
constexpr int kRounds = 5;
constexpr int kLines = 2000; // twenty thousand words

// One machine: the shared folder mirrored at a mount point, by a FUSE server of its own, in the
// foreground so that the test holds it.
class Mount {
public:
    Mount(std::filesystem::path point, const std::filesystem::path& folder, bool askedAgain)
        : m_point(std::move(point)), m_folder(folder)
    {
        std::filesystem::create_directory(m_point);
        struct stat before {};
        ::stat(m_point.c_str(), &before);
        m_server = ::fork();
        if (m_server == 0) {
            const std::string options =
                "source=" + folder.string() + ",flock,cache=never,allow_other,default_permissions";
            if (askedAgain)
                ::setenv("ZORVA_LOCK_ONLY_WHEN_ASKED_AGAIN", "1", 1);
            ::execl(ZORVA_NFS_LIKE_MOUNT, ZORVA_NFS_LIKE_MOUNT, "-f", "-o", options.c_str(),
                    m_point.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        // Mounted when the point is on another device than it was.
        for (int i = 0; i < 500; ++i) {
            struct stat now {};
            if (::stat(m_point.c_str(), &now) == 0 && now.st_dev != before.st_dev) {
                m_mounted = true;
                return;
            }
            std::this_thread::sleep_for(10ms);
        }
    }
    Mount(const Mount&) = delete;
    Mount& operator=(const Mount&) = delete;
    // Unmounts whatever happened: lazily, so that a writer still inside cannot keep it, and the
    // server is stopped, which ends any request still waiting on it.
    ~Mount()
    {
        if (m_server <= 0)
            return;
        const std::string unmount =
            std::string(ZORVA_FUSERMOUNT3) + " -u -z '" + m_point.string() + "' 2>/dev/null";
        (void)!std::system(unmount.c_str());
        ::kill(m_server, SIGTERM);
        ::waitpid(m_server, nullptr, 0);
    }

    bool mounted() const { return m_mounted; }
    /// Where path, in the shared folder, is seen through this mount.
    std::filesystem::path through(const std::filesystem::path& path) const
    {
        return m_point / path.lexically_relative(m_folder);
    }

private:
    std::filesystem::path m_point;
    std::filesystem::path m_folder;
    pid_t m_server = -1;
    bool m_mounted = false;
};

// Whether mountinfo lists a mount at point.
bool isMounted(const std::filesystem::path& point)
{
    return readFile("/proc/self/mountinfo").find(std::string(" ").append(point).append(" ")) !=
           std::string::npos;
}

std::string classList()
{
    std::string text;
    for (int line = 1; line <= kLines; ++line) {
        text += markerText(10 * line);
        for (int slot = 0; slot < 10; ++slot)
            text.append(",M").append(std::to_string(line)).append("X").append(std::to_string(slot));
        text += ",\r\n";
    }
    return text;
}

std::string wordOf(int round, int writer)
{
    return {'R', static_cast<char>('A' + round), 'W', static_cast<char>('A' + writer)};
}

bool holds(std::string_view list, std::string_view word)
{
    return list.find(std::string(",").append(word).append(",")) != std::string_view::npos;
}

// How many words the list holds, counted as a draw reaches them.
std::size_t wordCount(const std::string& bytes)
{
    std::size_t count = 0;
    ListWalk walk(bytes);
    while (const auto line = walk.next()) {
        for (std::size_t k = 0; k < static_cast<std::size_t>(line->slotsHad); ++k)
            count += line->reached(k) && !isBlank(line->slotText[k]) ? 1u : 0u;
    }
    return count;
}

enum Told { Added = 0, Failed = 1, Other = 2 };

constexpr uid_t kTeacher = 4601;
constexpr gid_t kClass = 4600;

// The mode: whether the shared folder hands a waiting lock over only when it is asked again.
class TwoMachines : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "needs root, to mount the shared folder twice with FUSE";
        if (::access("/dev/fuse", R_OK | W_OK) != 0)
            GTEST_SKIP() << "needs /dev/fuse";
        m_root = std::filesystem::canonical(m_dir.path());
        ASSERT_EQ(::chmod(m_root.c_str(), 0755), 0);
        // The teacher's class folder: the pupils may read it, and not write it.
        std::filesystem::create_directory(m_root / "shared");
        ASSERT_EQ(::chown(shared().c_str(), kTeacher, kClass), 0);
        ASSERT_EQ(::chmod(shared().c_str(), 02755), 0);
        m_a.emplace(m_root / "a", shared(), GetParam());
        m_b.emplace(m_root / "b", shared(), GetParam());
        ASSERT_TRUE(m_a->mounted() && m_b->mounted()) << "the FUSE mounts did not come up";
    }
    void TearDown() override
    {
        m_a.reset();
        m_b.reset();
        EXPECT_FALSE(isMounted(m_root / "a") || isMounted(m_root / "b"));
    }

    std::filesystem::path shared() const { return m_root / "shared"; }

    TempDir m_dir;
    std::filesystem::path m_root;
    std::optional<Mount> m_a;
    std::optional<Mount> m_b;
};

// What the NFS-like mounts must show for the test to stand for two machines.
TEST_P(TwoMachines, TheMountsShareFileLocksButNotFolderLocks)
{
    const auto list = shared() / "dico.txt";
    writeFile(list, " 10,A,\r\n");
    const int onA = ::open(m_a->through(list).c_str(), O_RDWR | O_CLOEXEC);
    const int onB = ::open(m_b->through(list).c_str(), O_RDWR | O_CLOEXEC);
    const int readOnB = ::open(m_b->through(list).c_str(), O_RDONLY | O_CLOEXEC);
    const int folderOnA = ::open(m_a->through(shared()).c_str(), O_RDONLY | O_CLOEXEC);
    const int folderOnB = ::open(m_b->through(shared()).c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_TRUE(onA >= 0 && onB >= 0 && readOnB >= 0 && folderOnA >= 0 && folderOnB >= 0);
    ASSERT_EQ(::flock(onA, LOCK_EX), 0);
    EXPECT_EQ(::flock(onB, LOCK_EX | LOCK_NB), -1) << "a file lock reaches the other machine";
    EXPECT_EQ(errno, EWOULDBLOCK);
    EXPECT_EQ(::flock(readOnB, LOCK_EX | LOCK_NB), -1) << "no exclusive lock on a read-only file";
    EXPECT_EQ(errno, EBADF);
    ASSERT_EQ(::flock(folderOnA, LOCK_EX), 0);
    EXPECT_EQ(::flock(folderOnB, LOCK_EX | LOCK_NB), 0) << "a folder lock stays on its machine";
    for (const int fd : {onA, onB, readOnB, folderOnA, folderOnB})
        ::close(fd);

    // A file is made as its caller, in the group of a setgid folder; and where the caller may
    // not write, nothing is made.
    const auto open = shared() / "ouvert";
    std::filesystem::create_directory(open);
    ASSERT_EQ(::chown(open.c_str(), 0, kClass), 0);
    ASSERT_EQ(::chmod(open.c_str(), 02777), 0);
    const auto makeAsPupil = [&](const std::filesystem::path& path) {
        const pid_t child = ::fork();
        if (child == 0) {
            const gid_t groups[] = {4602};
            const bool made =
                ::setgroups(1, groups) == 0 && ::setresgid(4602, 4602, 4602) == 0 &&
                ::setresuid(4602, 4602, 4602) == 0 &&
                ::open(m_a->through(path).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644) >= 0;
            ::_exit(made ? 0 : 1);
        }
        int status = 0;
        return ::waitpid(child, &status, 0) == child && WIFEXITED(status) &&
               WEXITSTATUS(status) == 0;
    };
    ASSERT_TRUE(makeAsPupil(open / "x"));
    struct stat made {};
    ASSERT_EQ(::stat((open / "x").c_str(), &made), 0);
    EXPECT_EQ(made.st_uid, 4602u);
    EXPECT_EQ(made.st_gid, kClass);
    EXPECT_FALSE(makeAsPupil(shared() / "y")) << "the mounts check rights";
}

TEST_P(TwoMachines, TwentyPupilsAddAtOnceRoundAfterRoundAndNothingIsLost)
{
    const auto list = shared() / "dico.txt";
    writeFile(list, classList());
    ASSERT_EQ(::chown(list.c_str(), kTeacher, kClass), 0);
    ASSERT_EQ(::chmod(list.c_str(), 0664), 0);
    std::size_t words = wordCount(readFile(list));
    int added = 0;
    int failed = 0;
    for (int round = 0; round < kRounds; ++round) {
        // All the pupils of a round start together, when the pipe closes.
        int start[2];
        ASSERT_EQ(::pipe(start), 0);
        std::vector<pid_t> pupils;
        for (int writer = 0; writer < kWriters; ++writer) {
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                ::close(start[1]);
                char byte = 0;
                (void)!::read(start[0], &byte, 1);
                const auto pupil = static_cast<uid_t>(4610 + writer);
                const gid_t groups[] = {pupil, kClass};
                if (::setgroups(2, groups) != 0 || ::setresgid(pupil, pupil, pupil) != 0 ||
                    ::setresuid(pupil, pupil, pupil) != 0)
                    ::_exit(Other);
                const Mount& machine = writer % 2 == 0 ? *m_a : *m_b;
                testing::FakeDisplay display;
                display.answer = wordOf(round, writer);
                const auto outcome = addWord(Dictionary(machine.through(list)), display);
                ::_exit(outcome == CommandOutcome::Changed      ? Added
                        : outcome == CommandOutcome::Unwritable ? Failed
                                                                : Other);
            }
            pupils.push_back(child);
        }
        ::close(start[0]);
        ::close(start[1]);

        std::vector<int> told(pupils.size(), -1);
        const auto limit = std::chrono::steady_clock::now() + 120s;
        for (std::size_t i = 0; i < pupils.size(); ++i) {
            int status = 0;
            while (::waitpid(pupils[i], &status, WNOHANG) == 0) {
                if (std::chrono::steady_clock::now() > limit) {
                    // The mounts go first, so that a pupil waiting on them ends too.
                    m_a.reset();
                    m_b.reset();
                }
                std::this_thread::sleep_for(5ms);
            }
            told[i] = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        ASSERT_TRUE(m_a && m_b) << "round " << round << " did not end within two minutes";

        const std::string now = readFile(list);
        const std::size_t count = wordCount(now);
        EXPECT_GE(count, words) << "round " << round << ": the list shrank";
        struct stat info {};
        ASSERT_EQ(::stat(list.c_str(), &info), 0);
        EXPECT_EQ(info.st_uid, kTeacher) << "round " << round;
        EXPECT_EQ(info.st_gid, kClass) << "round " << round;
        EXPECT_EQ(info.st_mode & 07777, 0664u) << "round " << round;
        int roundAdded = 0;
        int roundBusy = 0;
        int roundLost = 0;
        for (int writer = 0; writer < kWriters; ++writer) {
            const auto index = static_cast<std::size_t>(writer);
            const std::string word = wordOf(round, writer);
            EXPECT_TRUE(told[index] == Added || told[index] == Failed)
                << word << ": told " << told[index];
            EXPECT_EQ(holds(now, word), told[index] == Added)
                << word << ": told " << (told[index] == Added ? "added" : "not added");
            roundAdded += told[index] == Added;
            roundBusy += told[index] == Failed;
            roundLost += told[index] == Added && !holds(now, word);
        }
        std::cout << "round " << round << (GetParam() ? " (locks asked again)" : "") << ": "
                  << roundAdded << " added, " << roundBusy << " busy, " << roundLost << " lost\n";
        added += roundAdded;
        failed += roundBusy;
        words = count;
        EXPECT_EQ(filesIn(shared()), std::vector<std::string>{"dico.txt"}) << "round " << round;
    }
    // Each write takes milliseconds: no pupil waits anywhere near the deadline.
    EXPECT_EQ(failed, 0);
    std::cout << kRounds << " rounds of " << kWriters << " writers on two machines: " << added
              << " words added, " << failed << " told failed, the list holds " << words
              << " words\n";
}

INSTANTIATE_TEST_SUITE_P(Locks, TwoMachines, ::testing::Values(false, true), [](const auto& mode) {
    return std::string(mode.param ? "HandedOverWhenAskedAgain" : "HandedOverAtOnce");
});

} // namespace
} // namespace zorva
