// A writer killed at each step of a rewrite, and in the middle of writing its temporary: after
// every kill the list is whole, old or new, only the lock and at most one leftover temporary
// stand beside it, and the next writer goes ahead and clears the leftover.
#include "list_model.h"
#include "support.h"
#include "wordlist/dictionary.h"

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
    return dictionary.update([](std::string& text) {
        auto added = withWordAdded(text, "ZORVA");
        text = added ? std::move(*added) : *withWordDeleted(std::move(text), "ZORVA");
        return true;
    });
}

bool isLeftoverName(std::string_view name)
{
    constexpr std::string_view prefix = ".dico.txt.zorva-";
    return name.starts_with(prefix) && name.ends_with(".tmp") && name.size() == prefix.size() + 10;
}

enum class Kill {
    AtStep,     // the child kills itself just before the step
    CutWrite,   // the child's file size limit stops it half-way through writing its temporary
    FromParent, // the child tells the parent through a pipe that it starts writing; the parent
                // kills
};

struct KillPoint {
    const char* name;
    WriteStep step;
    Kill kill;
};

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
            dictionary.setFaultHook([&](WriteStep step) {
                if (step != point.step)
                    return true;
                switch (point.kill) {
                case Kill::AtStep:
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
                return true;
            });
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
        {"holding_the_lock", WriteStep::Lock, Kill::AtStep},
        {"before_create", WriteStep::Create, Kill::AtStep},
        {"before_write", WriteStep::Write, Kill::AtStep},
        {"half_written", WriteStep::Write, Kill::CutWrite},
        {"before_sync", WriteStep::Sync, Kill::AtStep},
        {"before_rename", WriteStep::Rename, Kill::AtStep},
        {"while_writing", WriteStep::Write, Kill::FromParent},
    };
    int partialTemporaries = 0;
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
            for (const auto& name : filesIn(m_dir.path())) {
                if (name == "dico.txt" || name == ".dico.txt.lock")
                    continue;
                ASSERT_TRUE(isLeftoverName(name)) << point.name << ": " << name;
                const auto size = std::filesystem::file_size(m_dir / name);
                EXPECT_LE(size, m_new.size());
                if (point.kill == Kill::CutWrite) {
                    EXPECT_EQ(size, m_new.size() / 2);
                }
                partialTemporaries += size < now.size();
            }

            // The dead writer's lock went with it; its leftover goes with the next write.
            Dictionary next(file());
            ASSERT_EQ(toggle(next), UpdateResult::Written) << point.name;
            const std::string toggled = readFile(file());
            ASSERT_TRUE(toggled == (now == m_old ? m_new : m_old)) << point.name;
            EXPECT_EQ(filesIn(m_dir.path()),
                      (std::vector<std::string>{".dico.txt.lock", "dico.txt"}))
                << point.name;
        }
    }
    std::cout << "temporaries cut short by a kill: " << partialTemporaries << "\n";
}

} // namespace
} // namespace zorva
