// Writing the word list back: one writer at a time, the bytes, the order of the system calls,
// and what a failure at each step leaves behind.
#include "support.h"
#include "wordlist/atomic_file.h"
#include "wordlist/dictionary.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace zorva {
namespace {

using testing::filesIn;
using testing::readFile;
using testing::TempDir;
using testing::writeFile;

const std::vector<std::string> kListAndLock{".dico.txt.lock", "dico.txt"};

// An update that puts these bytes in place of the text.
UpdateResult put(const Dictionary& dictionary, std::string text)
{
    return dictionary.update([&](std::string& old) {
        old = text;
        return true;
    });
}

TEST(Update, EndsWithOneCrLfAndLeavesOnlyTheLockBeside)
{
    TempDir dir;
    writeFile(dir / "dico.txt", "\r\n 10,A,\n");
    Dictionary dictionary(dir / "dico.txt");
    std::string seen;
    ASSERT_EQ(dictionary.update([&](std::string& text) {
        seen = text;
        text += "\r\n 20,,";
        return true;
    }),
              UpdateResult::Written);
    EXPECT_EQ(seen, " 10,A,");
    EXPECT_EQ(readFile(dir / "dico.txt"), " 10,A,\r\n 20,,\r\n");
    EXPECT_EQ(filesIn(dir.path()), kListAndLock);

    // A change that declines writes nothing.
    writeFile(dir / "dico.txt", " 10,A,\n");
    EXPECT_EQ(dictionary.update([](std::string& text) {
        text = "x";
        return false;
    }),
              UpdateResult::Unchanged);
    EXPECT_EQ(readFile(dir / "dico.txt"), " 10,A,\n");
}

std::string stepName(const ::testing::TestParamInfo<WriteStep>& info)
{
    constexpr const char* kNames[] = {"lock", "create", "write", "sync", "rename"};
    return kNames[static_cast<int>(info.param)];
}

class FailingStep : public ::testing::TestWithParam<WriteStep> {};

TEST_P(FailingStep, LeavesTheOldBytesAndNoTemporary)
{
    TempDir dir;
    const std::string old = " 10,CHAT,,,,,,,,,,\r\n";
    writeFile(dir / "dico.txt", old);
    Dictionary dictionary(dir / "dico.txt");
    dictionary.setFaultHook([](WriteStep step) { return step != GetParam(); });
    EXPECT_EQ(put(dictionary, " 10,CHIEN,,,,,,,,,,"), UpdateResult::Unwritable);
    EXPECT_EQ(readFile(dir / "dico.txt"), old);
    EXPECT_EQ(filesIn(dir.path()), kListAndLock);
}

INSTANTIATE_TEST_SUITE_P(Steps, FailingStep,
                         ::testing::Values(WriteStep::Lock, WriteStep::Create, WriteStep::Write,
                                           WriteStep::Sync, WriteStep::Rename),
                         stepName);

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
    const SystemCalls real = SystemCalls::real();
    dictionary.setSystemCalls({[&](int fd) {
                                   calls.push_back("fsync " + nameOf(fd));
                                   return real.fsync(fd);
                               },
                               [&](const char* from, const char* to) {
                                   temporary = from;
                                   // The temporary holds the whole new list before it takes the
                                   // list's name.
                                   EXPECT_EQ(readFile(from), " 10,B,\r\n");
                                   calls.push_back(std::string("rename ") + to);
                                   return real.rename(from, to);
                               }});
    ASSERT_EQ(put(dictionary, " 10,B,"), UpdateResult::Written);
    const std::string folder = std::filesystem::canonical(dir.path()).string();
    ASSERT_FALSE(temporary.empty());
    EXPECT_EQ(std::filesystem::path(temporary).parent_path(), folder);
    // A name nobody gives a file: ".dico.txt.zorva-", six random letters or digits, ".tmp".
    const std::string name = std::filesystem::path(temporary).filename().string();
    EXPECT_TRUE(name.starts_with(".dico.txt.zorva-") && name.ends_with(".tmp") && name.size() == 26)
        << name;
    EXPECT_TRUE(isTemporaryOf("dico.txt", name)) << name;
    EXPECT_EQ(calls,
              (std::vector<std::string>{"fsync " + temporary, "rename " + folder + "/dico.txt",
                                        "fsync " + folder}));
    EXPECT_EQ(readFile(dir / "dico.txt"), " 10,B,\r\n");
}

TEST(Update, ARealRenameOrSyncFailureIsReportedAndLeavesTheOldList)
{
    struct Case {
        const char* name;
        bool failSync;
        int error;
    };
    for (const Case c : {Case{"rename_eio", false, EIO}, Case{"rename_exdev", false, EXDEV},
                         Case{"fsync_eio", true, EIO}}) {
        TempDir dir;
        writeFile(dir / "dico.txt", " 10,A,\r\n");
        Dictionary dictionary(dir / "dico.txt");
        const SystemCalls real = SystemCalls::real();
        dictionary.setSystemCalls({[&](int fd) {
                                       if (!c.failSync)
                                           return real.fsync(fd);
                                       errno = c.error;
                                       return -1;
                                   },
                                   [&](const char*, const char*) {
                                       errno = c.error;
                                       return -1;
                                   }});
        EXPECT_EQ(put(dictionary, " 10,B,"), UpdateResult::Unwritable) << c.name;
        EXPECT_EQ(readFile(dir / "dico.txt"), " 10,A,\r\n") << c.name;
        EXPECT_EQ(filesIn(dir.path()), kListAndLock) << c.name;
    }
}

TEST(Update, TheLockAndTemporariesLiveBesideTheRealListUnderItsName)
{
    TempDir dir;
    std::filesystem::create_directory(dir / "real");
    writeFile(dir / "real" / "mots.txt", " 10,A,\r\n");
    ::chmod((dir / "real" / "mots.txt").c_str(), 0640);
    std::filesystem::create_symlink(dir / "real" / "mots.txt", dir / "dico.txt");

    ASSERT_EQ(put(Dictionary(dir / "dico.txt"), " 10,B,"), UpdateResult::Written);
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "dico.txt"));
    EXPECT_EQ(readFile(dir / "real" / "mots.txt"), " 10,B,\r\n");
    struct stat info {};
    ASSERT_EQ(::stat((dir / "real" / "mots.txt").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(filesIn(dir / "real"), (std::vector<std::string>{".mots.txt.lock", "mots.txt"}));
    EXPECT_EQ(filesIn(dir.path()), (std::vector<std::string>{"dico.txt", "real"}));
}

TEST(Update, LeftoversOfACrashGoAndNamesAPlayerChoosesStayThroughAnyNumberOfWrites)
{
    enum Kind { File, Folder, Link };
    struct Beside {
        const char* name;
        Kind kind;
        bool leftover;
    };
    const std::vector<Beside> beside{
        // What a writer that died leaves: its temporaries.
        {".dico.txt.zorva-a1B2c3.tmp", File, true},
        {".dico.txt.zorva-ZZZZZZ.tmp", File, true},
        // A player's own files, whatever their name looks like.
        {".dico.txt.backup", File, false},
        {".dico.txt.old", File, false},
        {".dico.txt.2024v1", File, false},
        {".dico.txt.a1B2c3", File, false},
        {".dico.txt.zorva-abcdefg.tmp", File, false},
        {".dico.txt.zorva-abcde.tmp", File, false},
        {".dico.txt.zorva-abc-ef.tmp", File, false},
        {".dico.txt.zorva-abcdef.tmp.old", File, false},
        {".dico.txt.zorva-abcdef.bak", File, false},
        {"dico.txt.zorva-abcdef.tmp", File, false},
        {".autre.txt.zorva-abcdef.tmp", File, false},
        // Only regular files go, and a link is never followed.
        {".dico.txt.zorva-dir123.tmp", Folder, false},
        {".dico.txt.zorva-lnk123.tmp", Link, false},
    };
    TempDir dir;
    writeFile(dir / "dico.txt", " 10,A,\r\n");
    std::vector<std::string> kept{".dico.txt.lock", "dico.txt"};
    for (const Beside& b : beside) {
        switch (b.kind) {
        case File:
            writeFile(dir / b.name, b.leftover ? std::string(100000, 'x') : " 10,MIENS,\r\n");
            break;
        case Folder:
            std::filesystem::create_directory(dir / b.name);
            break;
        case Link:
            std::filesystem::create_symlink(dir / ".dico.txt.backup", dir / b.name);
            break;
        }
        if (!b.leftover)
            kept.push_back(b.name);
        // The folder and the link have a temporary's name: only their kind keeps them.
        EXPECT_EQ(isTemporaryOf("dico.txt", b.name), b.leftover || b.kind != File) << b.name;
    }
    std::sort(kept.begin(), kept.end());
    // A reader never takes a leftover for the list.
    EXPECT_EQ(Dictionary(dir / "dico.txt").readText(), " 10,A,");

    for (const char* text : {" 10,B,", " 10,C,", " 10,D,"}) {
        ASSERT_EQ(put(Dictionary(dir / "dico.txt"), text), UpdateResult::Written);
        EXPECT_EQ(readFile(dir / "dico.txt"), std::string(text) + "\r\n");
        EXPECT_EQ(filesIn(dir.path()), kept) << "after writing" << text;
    }
    for (const Beside& b : beside) {
        if (!b.leftover && b.kind == File) {
            EXPECT_EQ(readFile(dir / b.name), " 10,MIENS,\r\n") << b.name;
        }
    }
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
    EXPECT_EQ(filesIn(real), kListAndLock);
    ::close(fd);

    const int old = ::open((real / "dico.txt").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(old, 0);
    writeFile(real / "new", " 10,NEUF,\r\n");
    std::filesystem::rename(real / "new", real / "dico.txt");
    writeFile(real / "dico.txt (deleted)", " 10,AUTRE,\r\n");
    const Dictionary dictionary("/proc/self/fd/" + std::to_string(old));
    EXPECT_EQ(dictionary.readText(), " 10,B,"); // a reader reads what open reached
    EXPECT_EQ(put(dictionary, " 10,C,"), UpdateResult::Unreadable);
    ::close(old);
    EXPECT_EQ(readFile(real / "dico.txt (deleted)"), " 10,AUTRE,\r\n");
    EXPECT_EQ(readFile(real / "dico.txt"), " 10,NEUF,\r\n");
    EXPECT_EQ(filesIn(real),
              (std::vector<std::string>{".dico.txt.lock", "dico.txt", "dico.txt (deleted)"}));
}

TEST(Update, ALinkInTheLocksPlaceIsNeverFollowedNorItsTargetMade)
{
    for (const bool dangling : {true, false}) {
        TempDir dir;
        const auto real = std::filesystem::canonical(dir.path());
        const std::string list = " 10,A,\r\n";
        writeFile(real / "dico.txt", list);
        if (!dangling)
            writeFile(real / "cible", "notes\n");
        std::filesystem::create_symlink(real / "cible", lockFileOf(real / "dico.txt"));

        EXPECT_EQ(put(Dictionary(real / "dico.txt"), " 10,B,"), UpdateResult::Unwritable)
            << dangling;
        EXPECT_EQ(readFile(real / "dico.txt"), list);
        EXPECT_TRUE(std::filesystem::is_symlink(lockFileOf(real / "dico.txt")));
        if (dangling) {
            EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(real / "cible")));
        } else {
            EXPECT_EQ(readFile(real / "cible"), "notes\n");
        }
        EXPECT_EQ(filesIn(real).size(), dangling ? 2u : 3u);
    }
}

TEST(Update, AWriterWaitsForTheLockThenGivesUpChangingNothing)
{
    TempDir dir;
    writeFile(dir / "dico.txt", " 10,A,\r\n");
    Dictionary dictionary(dir / "dico.txt");
    dictionary.setLockTimeout(std::chrono::milliseconds(200));
    bool changed = false;
    {
        const auto held = WriterLock::acquire(dir / "dico.txt", std::chrono::milliseconds(0));
        ASSERT_TRUE(held);
        EXPECT_EQ(dictionary.update([&](std::string&) { return changed = true; }),
                  UpdateResult::Unwritable);
        EXPECT_FALSE(changed);
        // Readers take no lock.
        EXPECT_EQ(dictionary.readText(), " 10,A,");
        EXPECT_EQ(dictionary.slotCount(), 10);
    }
    EXPECT_EQ(readFile(dir / "dico.txt"), " 10,A,\r\n");
    EXPECT_EQ(put(dictionary, " 10,B,"), UpdateResult::Written);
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
    auto held = WriterLock::acquire(list, std::chrono::milliseconds(0));
    ASSERT_TRUE(held);
    Dictionary dictionary(list);
    dictionary.setLockTimeout(std::chrono::minutes(1));
    std::string seen;
    UpdateResult result = UpdateResult::Unchanged;
    std::thread writer([&] {
        result = dictionary.update([&](std::string& text) {
            seen = text;
            text += "\r\n 20,B,";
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
    EXPECT_EQ(seen, " 10,NEUF,");
    EXPECT_EQ(readFile(list), " 10,NEUF,\r\n 20,B,\r\n");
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
    EXPECT_EQ(filesIn(dir.path()), kListAndLock);
    EXPECT_EQ(Dictionary(dir / "absent" / "dico.txt").create(" 10,A,\r\n"),
              UpdateResult::Unwritable);
    EXPECT_FALSE(std::filesystem::exists(dir / "absent"));
}

TEST(Update, AReadOnlyListOrANonRegularOneIsNotReplaced)
{
    TempDir dir;
    writeFile(dir / "dico.txt", " 10,A,\r\n");
    ::chmod((dir / "dico.txt").c_str(), 0444);
    EXPECT_EQ(put(Dictionary(dir / "dico.txt"), " 10,B,"), UpdateResult::Unwritable);
    EXPECT_EQ(readFile(dir / "dico.txt"), " 10,A,\r\n");
    EXPECT_EQ(filesIn(dir.path()), kListAndLock);

    TempDir other;
    std::filesystem::create_directory(other / "dico.txt");
    EXPECT_EQ(put(Dictionary(other / "dico.txt"), " 10,B,"), UpdateResult::Unreadable);
    EXPECT_TRUE(std::filesystem::is_directory(other / "dico.txt"));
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
        Dictionary(file).update([](std::string&) { return true; }, std::string_view(" 10,A,\n"));
    ::umask(mask);
    ASSERT_EQ(result, UpdateResult::Written);
    EXPECT_EQ(readFile(file), " 10,A,\r\n");
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(filesIn(dir.path()), kListAndLock);

    // A list already there is read, not the initial text.
    std::string seen;
    ASSERT_EQ(Dictionary(file).update(
                  [&](std::string& text) {
                      seen = text;
                      return false;
                  },
                  std::string_view(" 10,AUTRE,")),
              UpdateResult::Unchanged);
    EXPECT_EQ(seen, " 10,A,");

    // A list that appears between the read and the write (a writer that takes no lock) is kept.
    TempDir race;
    Dictionary racing(race / "dico.txt");
    racing.setFaultHook([&](WriteStep step) {
        if (step == WriteStep::Rename)
            writeFile(race / "dico.txt", " 10,AUTRE,\r\n");
        return true;
    });
    EXPECT_EQ(racing.update([](std::string&) { return true; }, std::string_view(" 10,A,")),
              UpdateResult::Unwritable);
    EXPECT_EQ(readFile(race / "dico.txt"), " 10,AUTRE,\r\n");
    EXPECT_EQ(filesIn(race.path()), kListAndLock);
}

TEST(Update, ReadsTheShippedListAndWritesThePlayersOwn)
{
    TempDir dir;
    writeFile(dir / "shipped", " 10,A,\r\n");
    std::filesystem::create_directory(dir / "player");
    const ListLocation where{dir / "shipped", dir / "player" / "dico.txt"};
    Dictionary dictionary([&] { return where; });
    EXPECT_EQ(dictionary.slotCount(), 10);
    ASSERT_EQ(dictionary.update([](std::string& text) {
        text += ",B,";
        return true;
    }),
              UpdateResult::Written);
    EXPECT_EQ(readFile(dir / "player" / "dico.txt"), " 10,A,,B,\r\n");
    EXPECT_EQ(readFile(dir / "shipped"), " 10,A,\r\n");

    // Where the player's folder cannot hold a list, nothing is written.
    const ListLocation nowhere{dir / "shipped", dir / "absent" / "dico.txt"};
    EXPECT_EQ(Dictionary([&] { return nowhere; }).update([](std::string&) { return true; }),
              UpdateResult::Unwritable);
    EXPECT_FALSE(std::filesystem::exists(dir / "absent"));
}

} // namespace
} // namespace zorva
