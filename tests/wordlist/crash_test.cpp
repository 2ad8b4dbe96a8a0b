// A process that adds and deletes a word in a loop is killed at random moments: after every
// kill the list is whole, old or new, and at most one bounded temporary is left beside it.
#include "support.h"
#include "wordlist/add_word.h"
#include "wordlist/delete_word.h"

#include <chrono>
#include <random>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zorva {
namespace {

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

[[noreturn]] void churn(const std::filesystem::path& file)
{
    const Dictionary dictionary(file);
    for (;;) {
        auto text = dictionary.readText();
        if (!text)
            ::_exit(2);
        auto added = withWordAdded(*text, "ZORVA");
        auto changed = added ? std::move(added) : withWordDeleted(std::move(*text), "ZORVA");
        if (!changed || dictionary.rewrite(std::move(*changed)) != WriteResult::Written)
            ::_exit(3);
    }
}

TEST(CrashDuringRewrite, EveryKillLeavesTheOldOrTheNewListWhole)
{
    TempDir dir;
    const auto file = dir / "dico.txt";
    const std::string old = fiveMegabytes();
    std::string withWord = old;
    withWord.replace(withWord.find(",,\r\n"), 2, ",ZORVA,");
    writeFile(file, old);

    // Kill anywhere within about three rewrites, however fast this build and disk are.
    const auto start = std::chrono::steady_clock::now();
    {
        const Dictionary dictionary(file);
        ASSERT_EQ(dictionary.rewrite(*withWordAdded(*dictionary.readText(), "ZORVA")),
                  WriteResult::Written);
        ASSERT_EQ(dictionary.rewrite(*withWordDeleted(*dictionary.readText(), "ZORVA")),
                  WriteResult::Written);
    }
    const auto rewrite = std::chrono::duration_cast<std::chrono::microseconds>(
                             std::chrono::steady_clock::now() - start) /
                         2;
    std::mt19937 random(20261211);
    std::uniform_int_distribution<long> delayMicroseconds(0, 3 * rewrite.count());
    int kills = 0;
    int sawOld = 0;
    int sawNew = 0;
    for (int round = 0; round < 200; ++round) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0)
            churn(file);
        ::usleep(static_cast<useconds_t>(delayMicroseconds(random)));
        ASSERT_EQ(::kill(child, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself: " << status;
        ++kills;

        const std::string now = readFile(file);
        ASSERT_TRUE(now == old || now == withWord)
            << "after kill " << kills << ": " << now.size() << " bytes";
        (now == old ? sawOld : sawNew)++;
        for (const auto& name : testing::filesIn(dir.path())) {
            if (name == "dico.txt")
                continue;
            ASSERT_EQ(name, ".dico.txt.tmp");
            EXPECT_LE(std::filesystem::file_size(dir / name), withWord.size());
        }
    }
    EXPECT_EQ(kills, 200);
    std::cout << "kills survived: " << kills << " (old list " << sawOld << ", new list " << sawNew
              << ")\n";
    // Kills landed on both sides of a rewrite, so the check above saw both contents.
    EXPECT_GT(sawOld, 0);
    EXPECT_GT(sawNew, 0);
}

} // namespace
} // namespace zorva
