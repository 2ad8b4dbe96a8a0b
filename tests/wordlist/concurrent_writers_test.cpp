// Thirty processes adding and deleting words in one 64 KiB list at the same time, and a reader
// polling it meanwhile: each writer waits its turn and succeeds, no word is lost or doubled, and
// the reader only ever sees whole lists. A writer kept waiting past the deadline is told the list
// is busy, and changes nothing.
#include "support.h"
#include "wordlist/add_word.h"
#include "wordlist/delete_word.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zorva {
namespace {

using testing::FakeDisplay;
using testing::readFile;
using testing::TempDir;
using testing::writeFile;

constexpr int kWriters = 30;
// Ninety turns in all: each turn must fit the deadline many times over in a sanitizer build on a
// busy machine, as the last writer waits for all the others.
constexpr int kWordsPerWriter = 2;

std::string baseList()
{
    std::string text;
    for (int line = 1; text.size() < (1u << 16); ++line)
        text += markerText(10 * line) + ",CHAT,CHIEN,LAPIN,SOURIS,CHEVAL,VACHE,POULE," +
                "CANARD,TIGRE,LION,\r\n";
    return text;
}

std::string wordOf(std::string_view writer, int i)
{
    std::string word(writer);
    word += 'X';
    do {
        word += static_cast<char>('A' + i % 26);
        i /= 26;
    } while (i > 0);
    return word;
}

// Every third word is deleted again right after it was added.
bool staysAfterward(int i)
{
    return i % 3 != 0;
}

[[noreturn]] void write(const std::filesystem::path& file, std::string_view writer)
{
    Dictionary dictionary(file);
    FakeDisplay display;
    for (int i = 0; i < kWordsPerWriter; ++i) {
        display.answer = wordOf(writer, i);
        if (addWord(dictionary, display) != CommandOutcome::Changed)
            ::_exit(10);
        if (!staysAfterward(i) && deleteWord(dictionary, display) != CommandOutcome::Changed)
            ::_exit(11);
    }
    ::_exit(0);
}

std::size_t occurrences(std::string_view text, std::string_view word)
{
    const std::string key = "," + std::string(word) + ",";
    std::size_t count = 0;
    for (auto at = text.find(key); at != text.npos; at = text.find(key, at + 1))
        ++count;
    return count;
}

// A whole list: the base list untouched, then block lines, each ended by CR LF.
bool isWhole(std::string_view text, std::string_view base)
{
    if (!text.starts_with(base))
        return false;
    LineReader reader(text.substr(base.size()));
    while (const auto line = reader.next()) {
        if (line->end != "\r\n" || !carriesMarker(line->text) ||
            std::count(line->text.begin(), line->text.end(), ',') != 11)
            return false;
    }
    return true;
}

TEST(ThirtyWriters, EachSucceedsEveryWordStandsExactlyOnceAndReadersSeeWholeLists)
{
    TempDir dir(testing::bigFilesRoot());
    const auto file = dir / "dico.txt";
    const std::string base = baseList();
    writeFile(file, base);

    std::vector<std::string> writers;
    for (int i = 0; i < kWriters; ++i)
        writers.push_back({'W', static_cast<char>('A' + i / 26), static_cast<char>('A' + i % 26)});
    std::vector<pid_t> children;
    for (const auto& writer : writers) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0)
            write(file, writer);
        children.push_back(child);
    }

    int reads = 0;
    std::vector<int> statuses(children.size(), 0);
    std::vector<bool> ended(children.size(), false);
    for (std::size_t running = children.size(); running > 0;) {
        const std::string now = readFile(file);
        ++reads;
        EXPECT_TRUE(isWhole(now, base)) << "read " << reads << ": " << now.size() << " bytes";
        for (std::size_t i = 0; i < children.size(); ++i) {
            if (!ended[i] && ::waitpid(children[i], &statuses[i], WNOHANG) == children[i]) {
                ended[i] = true;
                --running;
            }
        }
    }
    for (const int status : statuses)
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

    const std::string last = readFile(file);
    EXPECT_TRUE(isWhole(last, base));
    for (const auto& writer : writers) {
        for (int i = 0; i < kWordsPerWriter; ++i)
            EXPECT_EQ(occurrences(last, wordOf(writer, i)), staysAfterward(i) ? 1u : 0u)
                << wordOf(writer, i);
    }
    std::cout << "whole lists read while writing: " << reads << "\n";
}

TEST(Busy, AWriterKeptWaitingPastTheDeadlineIsToldAndChangesNothing)
{
    TempDir dir;
    const auto file = dir / "dico.txt";
    const std::string list = " 10,CHAT,,,,,,,,,,\r\n";
    writeFile(file, list);
    const testing::HeldLock other(file);
    FakeDisplay display;
    display.answer = "LOUP";
    EXPECT_EQ(addWord(Dictionary(file), display), CommandOutcome::Unwritable);
    EXPECT_EQ(display.messages, (std::vector<testing::Message>{
                                    {"LE JEU DU ZORVA",
                                     "Le dictionnaire est occup\xC3\xA9 par une autre \xC3\xA9"
                                     "criture, r\xC3\xA9"
                                     "essayez dans un instant :\n" +
                                         file.string() + "\n",
                                     MessageIcon::Critical}}));
    EXPECT_EQ(readFile(file), list);
}

// A pupil rewrites the list in place, over and over, while a player starts game after game: each
// read is the old list or the new one, never one with lines on their way.
TEST(InPlace, AReaderSeesTheOldListOrTheNewNeverOneHalfWritten)
{
    TempDir dir(testing::bigFilesRoot());
    const auto file = dir / "dico.txt";
    std::string old = baseList();
    old.replace(old.find(",LION,"), 6, ",,");
    std::string added = old;
    added.replace(added.find(",,\r\n"), 2, ",ZORVA,");
    writeFile(file, old);
    constexpr int kRewrites = 60;
    const pid_t pupil = ::fork();
    ASSERT_GE(pupil, 0);
    if (pupil == 0) {
        // No file of the pupil's may go in the folder: every rewrite is in place.
        const SystemCalls real;
        SystemCalls calls;
        calls.openat = [real](int folder, const char* name, int flags, mode_t mode) {
            if (flags & O_CREAT) {
                errno = EACCES;
                return -1;
            }
            return real.openat(folder, name, flags, mode);
        };
        Dictionary dictionary(file);
        dictionary.setSystemCalls(calls);
        for (int i = 0; i < kRewrites; ++i) {
            const auto result = dictionary.update([&](std::string& bytes) {
                bytes = bytes == old ? added : old;
                return true;
            });
            if (result != UpdateResult::Written)
                ::_exit(1);
        }
        ::_exit(0);
    }
    int reads = 0;
    int status = 0;
    const Dictionary player(file);
    while (::waitpid(pupil, &status, WNOHANG) == 0) {
        const auto bytes = player.readBytes();
        ++reads;
        ASSERT_TRUE(bytes == old || bytes == added)
            << "read " << reads << ": " << (bytes ? bytes->size() : 0) << " bytes, neither list";
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(readFile(file), old);
    std::cout << "whole lists read during " << kRewrites << " rewrites in place: " << reads << "\n";
}

} // namespace
} // namespace zorva
