// A writer killed before each system call of a rewrite, and in the middle of writing its
// temporary: after every kill the list is whole, old or new, at most its own temporary is left
// beside it, and the next writer goes ahead and leaves that one alone.
#include "list_model.h"
#include "support.h"
#include "wordlist/dictionary.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zorva {
namespace {

using testing::filesIn;
using testing::readFile;
using testing::TempDir;
using testing::writeFile;

std::string fiveMegabytes()
{
    std::string text;
    for (int line = 1; text.size() < (5u << 20); ++line)
        text += markerText(10 * line) + ",CHAT,CHIEN,LAPIN,SOURIS,CHEVAL,VACHE,POULE," +
                "CANARD,TIGRE,,\r\n";
    return text;
}

// Adds ZORVA when the list lacks it, deletes it otherwise.
UpdateResult toggle(const Dictionary& dictionary)
{
    return dictionary.update([](std::string& bytes) {
        auto added = withWordAdded(bytes, "ZORVA");
        bytes = added ? std::move(*added) : *withWordDeleted(std::move(bytes), "ZORVA");
        return true;
    });
}

enum class Kill {
    AtCall,     // the child kills itself just before the call
    CutWrite,   // the child's file size limit stops it half-way through writing its temporary
    FromParent, // the child tells the parent through a pipe that it starts writing; the parent
                // kills
};

// System calls of a write, in the order the writer makes them.
enum class Call { Lock, Create, Write, Sync, Rename };

struct KillPoint {
    const char* name;
    Call call;
    Kill kill;
};

// The real system calls, with before(call) run first at each of those above (Lock: once held).
SystemCalls stoppingAt(const std::function<void(Call)>& before)
{
    const SystemCalls real;
    SystemCalls calls;
    calls.flock = [=](int fd, int operation) {
        const int result = real.flock(fd, operation);
        before(Call::Lock);
        return result;
    };
    calls.openat = [=](int dir, const char* name, int flags, mode_t mode) {
        if (flags & O_CREAT)
            before(Call::Create);
        return real.openat(dir, name, flags, mode);
    };
    calls.write = [=](int fd, const void* bytes, std::size_t size) {
        before(Call::Write);
        return real.write(fd, bytes, size);
    };
    calls.fsync = [=](int fd) {
        before(Call::Sync);
        return real.fsync(fd);
    };
    calls.renameat2 = [=](int fromDir, const char* from, int toDir, const char* to,
                          unsigned flags) {
        before(Call::Rename);
        return real.renameat2(fromDir, from, toDir, to, flags);
    };
    return calls;
}

class CrashDuringRewrite : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_old = fiveMegabytes();
        m_new = m_old;
        m_new.replace(m_new.find(",,\r\n"), 2, ",ZORVA,");
        writeFile(file(), m_old);
    }
    std::filesystem::path file() const { return m_dir / "dico.txt"; }

    // Starts a writer that toggles the word and dies at the kill point; returns the list then.
    std::string killAt(const KillPoint& point)
    {
        int handshake[2];
        EXPECT_EQ(::pipe(handshake), 0);
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(handshake[0]);
            Dictionary dictionary(file());
            dictionary.setSystemCalls(stoppingAt([&](Call call) {
                if (call != point.call)
                    return;
                switch (point.kill) {
                case Kill::AtCall:
                    ::raise(SIGKILL);
                    break;
                case Kill::CutWrite: {
                    // A write past the limit stops at it; the next one is killed by SIGXFSZ.
                    const rlimit noCore{0, 0};
                    ::setrlimit(RLIMIT_CORE, &noCore);
                    const rlimit half{m_new.size() / 2, m_new.size() / 2};
                    ::setrlimit(RLIMIT_FSIZE, &half);
                    break;
                }
                case Kill::FromParent:
                    (void)!::write(handshake[1], "w", 1);
                    break;
                }
            }));
            toggle(dictionary);
            ::_exit(0);
        }
        ::close(handshake[1]);
        if (point.kill == Kill::FromParent) {
            char byte = 0;
            EXPECT_EQ(::read(handshake[0], &byte, 1), 1);
            ::kill(child, SIGKILL);
        }
        ::close(handshake[0]);
        int status = 0;
        EXPECT_EQ(::waitpid(child, &status, 0), child);
        // Killed from outside, the writer may have finished first; it never may otherwise.
        if (point.kill != Kill::FromParent) {
            EXPECT_TRUE(WIFSIGNALED(status)) << point.name << ": the writer ended by itself";
        }
        return readFile(file());
    }

    TempDir m_dir{testing::bigFilesRoot()};
    std::string m_old;
    std::string m_new;
};

TEST_F(CrashDuringRewrite, EveryKillLeavesAWholeListAndTheNextWriterGoesAhead)
{
    const std::vector<KillPoint> points{
        {"holding_the_lock", Call::Lock, Kill::AtCall},
        {"before_create", Call::Create, Kill::AtCall},
        {"before_write", Call::Write, Kill::AtCall},
        {"half_written", Call::Write, Kill::CutWrite},
        {"before_sync", Call::Sync, Kill::AtCall},
        {"before_rename", Call::Rename, Kill::AtCall},
        {"while_writing", Call::Write, Kill::FromParent},
    };
    int partialTemporaries = 0;
    std::vector<std::string> leftovers;
    for (int round = 0; round < 3; ++round) {
        for (const auto& point : points) {
            const std::string before = readFile(file());
            const std::string after = before == m_old ? m_new : m_old;
            const std::string now = killAt(point);
            // A kill before the rename leaves the list as it was; killed from outside, the writer
            // may have got as far as the rename.
            if (point.kill == Kill::FromParent) {
                ASSERT_TRUE(now == before || now == after) << point.name << ": " << now.size();
            } else {
                ASSERT_EQ(now.size(), before.size()) << point.name;
                ASSERT_TRUE(now == before) << point.name;
            }
            // Nothing but the list and what killed writers left, one at most each.
            const auto left = filesIn(m_dir.path());
            ASSERT_LE(left.size(), leftovers.size() + 2) << point.name;
            for (const auto& name : left) {
                if (name == "dico.txt" ||
                    std::find(leftovers.begin(), leftovers.end(), name) != leftovers.end())
                    continue;
                ASSERT_TRUE(isTemporaryOf(name, "dico.txt")) << point.name << ": " << name;
                const auto size = std::filesystem::file_size(m_dir / name);
                EXPECT_LE(size, m_new.size());
                if (point.kill == Kill::CutWrite) {
                    EXPECT_EQ(size, m_new.size() / 2);
                }
                partialTemporaries += size < now.size();
                leftovers.push_back(name);
            }

            // The dead writer's lock went with it; the next writer goes ahead, and leaves what
            // the dead one left as it is.
            Dictionary next(file());
            ASSERT_EQ(toggle(next), UpdateResult::Written) << point.name;
            const std::string toggled = readFile(file());
            ASSERT_TRUE(toggled == (now == m_old ? m_new : m_old)) << point.name;
            auto expected = leftovers;
            expected.push_back("dico.txt");
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(filesIn(m_dir.path()), expected) << point.name;
        }
    }
    std::cout << "temporaries cut short by a kill: " << partialTemporaries << "\n";
}

} // namespace
} // namespace zorva
