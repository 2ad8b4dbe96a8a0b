// A writer killed before each system call of a rewrite, and in the middle of writing: by a rename,
// the list is whole, old or new, at most the writer's own temporary is left beside it, and the
// next writer goes ahead and leaves that one alone; in place behind the journal, the next reader
// finds the old list or the new one exactly; in place without a journal, the list is old or new
// with at most blank lines among its lines, which --check passes, and nothing is left beside it.
#include "cli/list_check.h"
#include "list_model.h"
#include "support.h"
#include "wordlist/atomic_file.h"
#include "wordlist/dictionary.h"
#include "wordlist/journal.h"

#include <fcntl.h>
#include <optional>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zorva {
namespace {

using testing::filesIn;
using testing::readFile;
using testing::TempDir;
using testing::withoutGaps;
using testing::writeFile;

const off_t kPage = ::sysconf(_SC_PAGESIZE);

// A word of its own for each number: its digits written with letters.
std::string wordOf(int number)
{
    std::string word = "MOT";
    for (; number > 0; number /= 26)
        word += static_cast<char>('A' + number % 26);
    return word;
}

// Every line nine words of its own and an empty slot, as a well-kept list.
std::string fiveMegabytes()
{
    std::string text;
    for (int line = 1; text.size() < (5u << 20); ++line) {
        text += markerText(10 * line);
        for (int slot = 0; slot < 9; ++slot)
            text += "," + wordOf(10 * line + slot);
        text += ",,\r\n";
    }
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
    AtCall,      // the child kills itself just before the call
    CutWrite,    // the child's file size limit stops it half-way through writing its temporary
    FromParent,  // the child tells the parent through a pipe that it starts writing; the parent
                 // kills
    TornAtAPage, // in the nth write that crosses a page boundary, the child writes up to the
                 // boundary and kills itself, as a SIGKILL that comes while the kernel copies it
};

// System calls of a write, in the order the writer makes them. Write is the temporary's write,
// or a write in place.
enum class Call { Lock, Create, Write, Sync, Rename, Cut };

struct KillPoint {
    const char* name;
    Call call;
    Kill kill;
    int nth = 1; // the kill comes at the nth such call
};

// A write at a place in a file, as the hooks see it; bytes is empty for other calls.
struct Write {
    int fd = -1;
    std::string_view bytes;
    off_t offset = -1;
};

// The real system calls, with before(call, write) run first at each of those above (Lock: once
// held). In place, the temporary is refused as a folder that the writer may not write refuses it.
SystemCalls stoppingAt(const std::function<void(Call, const Write&)>& before, bool inPlace)
{
    const SystemCalls real;
    SystemCalls calls;
    calls.flock = [=](int fd, int operation) {
        const int result = real.flock(fd, operation);
        before(Call::Lock, {});
        return result;
    };
    calls.openat = [=](int dir, const char* name, int flags, mode_t mode) {
        if (flags & O_CREAT) {
            before(Call::Create, {});
            if (inPlace) {
                errno = EACCES;
                return -1;
            }
        }
        return real.openat(dir, name, flags, mode);
    };
    calls.pwrite = [=](int fd, const void* bytes, std::size_t size, off_t offset) {
        before(Call::Write, {fd, {static_cast<const char*>(bytes), size}, offset});
        return real.pwrite(fd, bytes, size, offset);
    };
    calls.ftruncate = [=](int fd, off_t size) {
        before(Call::Cut, {});
        return real.ftruncate(fd, size);
    };
    calls.fsync = [=](int fd) {
        before(Call::Sync, {});
        return real.fsync(fd);
    };
    calls.renameat2 = [=](int fromDir, const char* from, int toDir, const char* to,
                          unsigned flags) {
        before(Call::Rename, {});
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
    std::string killAt(const KillPoint& point, bool inPlace = false)
    {
        int handshake[2];
        EXPECT_EQ(::pipe(handshake), 0);
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(handshake[0]);
            Dictionary dictionary(file());
            int seen = 0;
            dictionary.setSystemCalls(stoppingAt(
                [&](Call call, const Write& write) {
                    if (call != point.call)
                        return;
                    const off_t boundary = (write.offset / kPage + 1) * kPage;
                    const bool crossing =
                        write.offset >= 0 &&
                        write.offset + static_cast<off_t>(write.bytes.size()) > boundary;
                    if (point.kill == Kill::TornAtAPage && !crossing)
                        return;
                    if (++seen != point.nth)
                        return;
                    switch (point.kill) {
                    case Kill::AtCall:
                        ::raise(SIGKILL);
                        break;
                    case Kill::CutWrite: {
                        // A write past the limit stops at it; the next one is killed by SIGXFSZ.
                        // In place, the limit is half-way through the room the list grows by.
                        const rlimit noCore{0, 0};
                        ::setrlimit(RLIMIT_CORE, &noCore);
                        const rlim_t at =
                            inPlace ? (m_old.size() + m_new.size()) / 2 : m_new.size() / 2;
                        const rlimit half{at, at};
                        ::setrlimit(RLIMIT_FSIZE, &half);
                        break;
                    }
                    case Kill::FromParent:
                        (void)!::write(handshake[1], "w", 1);
                        break;
                    case Kill::TornAtAPage:
                        (void)!::pwrite(write.fd, write.bytes.data(),
                                        static_cast<std::size_t>(boundary - write.offset),
                                        write.offset);
                        ::raise(SIGKILL);
                        break;
                    }
                },
                inPlace));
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

// The list's lines without the blank ones, which the next rewrite keeps as they stand.
std::string withoutBlankLines(std::string_view text)
{
    std::string kept;
    for (const auto& line : splitLines(text)) {
        if (!line.empty())
            kept += line + "\r\n";
    }
    return kept;
}

// The number of the line that starts at offset, as the list's reader numbers lines (a CR LF
// ends one line, a CR or an LF alone too).
std::size_t lineNumberAt(std::string_view text, std::size_t offset)
{
    std::size_t number = 1;
    for (std::size_t i = 0; i < offset; ++i)
        number +=
            text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'));
    return number;
}

// Where text is list but for one line that crosses a page boundary, that line's number: what a
// SIGKILL leaves when it comes while the kernel copies a line across a page in place.
std::optional<std::size_t> lineTornAtAPage(std::string_view text, std::string_view list)
{
    struct Piece {
        std::string_view bytes;
        std::size_t offset;
    };
    const auto pieces = [](std::string_view bytes) {
        std::vector<Piece> kept;
        for (std::size_t start = 0; start < bytes.size();) {
            const std::size_t lf = std::min(bytes.find('\n', start), bytes.size());
            if (lf > start)
                kept.push_back({bytes.substr(start, lf - start), start});
            start = lf + 1;
        }
        return kept;
    };
    const auto got = pieces(text);
    const auto wanted = pieces(list);
    if (got.size() != wanted.size())
        return std::nullopt;
    std::optional<std::size_t> torn;
    for (std::size_t i = 0; i < got.size(); ++i) {
        if (got[i].bytes == wanted[i].bytes)
            continue;
        const auto [offset, size] = std::pair{got[i].offset, got[i].bytes.size()};
        const auto page = static_cast<std::size_t>(kPage);
        const std::size_t nextPage = (offset / page + 1) * page;
        if (torn || offset + size + 1 <= nextPage)
            return std::nullopt;
        torn = lineNumberAt(text, offset);
    }
    return torn;
}

TEST_F(CrashDuringRewrite, EveryKillInPlaceLeavesAListThatPassesTheCheck)
{
    // Adding ZORVA to the first line moves every line after it down, a page at a time, some two
    // thousand writes; deleting it moves them up again, and the list is cut last.
    enum Way { Adding = 1, Deleting = 2, Both = 3 };
    struct InPlacePoint {
        KillPoint point;
        int ways;
    };
    const std::vector<InPlacePoint> points{
        {{"holding_the_lock", Call::Lock, Kill::AtCall}, Both},
        {{"before_the_first_write", Call::Write, Kill::AtCall}, Both},
        {{"before_the_second_write", Call::Write, Kill::AtCall, 2}, Both},
        {{"among_the_moves", Call::Write, Kill::AtCall, 300}, Both},
        {{"late_among_the_moves", Call::Write, Kill::AtCall, 1200}, Both},
        {{"growth_cut_by_the_size_limit", Call::Write, Kill::CutWrite}, Adding},
        {{"before_the_cut", Call::Cut, Kill::AtCall}, Deleting},
        {{"before_sync", Call::Sync, Kill::AtCall}, Both},
        {{"torn_at_a_page", Call::Write, Kill::TornAtAPage, 3}, Both},
    };
    int gapsSeen = 0;
    int tornSeen = 0;
    for (const auto& [point, ways] : points) {
        for (const Way way : {Adding, Deleting}) {
            if ((ways & way) == 0)
                continue;
            const std::string before = way == Adding ? m_old : m_new;
            const std::string after = way == Adding ? m_new : m_old;
            writeFile(file(), before);
            const std::string now = killAt(point, true);
            const std::string whole = withoutGaps(now);
            const std::string name = std::string(point.name) + (way == Adding ? "+" : "-");
            std::vector<std::string> problems;
            cli::checkList(now, [&](const std::string& problem) { problems.push_back(problem); });
            EXPECT_EQ(filesIn(m_dir.path()), std::vector<std::string>{"dico.txt"}) << name;
            gapsSeen += now != whole;

            // A kill that comes while the kernel copies a line across a page boundary (only a
            // list of more than a page has one) leaves that line torn, and nothing else; the
            // check names nothing but that line.
            auto torn = lineTornAtAPage(now, before);
            if (!torn)
                torn = lineTornAtAPage(now, after);
            if (point.kill == Kill::TornAtAPage) {
                ASSERT_TRUE(torn) << name << ": " << now.size() << " bytes, not one line torn";
                ++tornSeen;
                const std::string there = "ligne " + std::to_string(*torn);
                for (const auto& problem : problems)
                    EXPECT_NE(problem.find(there), std::string::npos) << name << ": " << problem;
                ASSERT_EQ(toggle(Dictionary(file())), UpdateResult::Written) << name;
                continue;
            }
            ASSERT_TRUE(whole == before || whole == after)
                << name << ": " << now.size() << " bytes, neither list";
            EXPECT_EQ(problems, std::vector<std::string>{}) << name;

            // The next writer goes ahead from the list as the kill left it.
            ASSERT_EQ(toggle(Dictionary(file())), UpdateResult::Written) << name;
            const std::string next = withoutBlankLines(readFile(file()));
            const std::string expected = whole == m_old ? m_new : m_old;
            EXPECT_TRUE(next == expected)
                << name << ": " << next.size() << " bytes, not the "
                << (expected == m_new ? "new" : "old") << " list's " << expected.size()
                << "; they part at byte "
                << std::mismatch(next.begin(), next.end(), expected.begin(), expected.end()).first -
                       next.begin();
        }
    }
    EXPECT_GT(gapsSeen, 0) << "no kill came while lines were on their way";
    EXPECT_GE(tornSeen, 2) << "no write in place crossed a page";
    std::cout << "kills that left blank lines among the lines: " << gapsSeen
              << "; lines torn at a page: " << tornSeen << "\n";
}

// A pupil's add and delete on a shared list that has its journal (made by the owner's write), the
// writer killed at each step: the journal's own write (before it, cut by the size limit, torn at a
// page), its sync, the list's write (before it, torn at a page), its cut, its sync, the commit,
// and once from outside at no chosen moment. The next reader finds the old list or the new one
// exactly, the journal emptied, and the check passes; the next writer goes ahead.
TEST_F(CrashDuringRewrite, EveryKillBehindTheJournalLeavesTheOldListOrTheNew)
{
    const std::filesystem::path journal = m_dir / ".dico.txt.zorva-journal";
    ASSERT_EQ(::chmod(file().c_str(), 0664), 0);
    ASSERT_EQ(toggle(Dictionary(file())), UpdateResult::Written);
    ASSERT_TRUE(std::filesystem::exists(journal));
    enum Way { Adding = 1, Deleting = 2, Both = 3 };
    struct JournalPoint {
        KillPoint point;
        int ways;
        bool changed; // the list is the new one after this kill (the commit is made)
    };
    const std::vector<JournalPoint> points{
        {{"holding_the_lock", Call::Lock, Kill::AtCall}, Both, false},
        {{"before_the_journal", Call::Write, Kill::AtCall}, Both, false},
        {{"journal_cut_by_the_size_limit", Call::Write, Kill::CutWrite}, Adding, false},
        {{"journal_torn_at_a_page", Call::Write, Kill::TornAtAPage}, Both, false},
        {{"before_the_journal_sync", Call::Sync, Kill::AtCall}, Both, false},
        {{"before_the_list", Call::Write, Kill::AtCall, 2}, Both, false},
        {{"list_torn_at_a_page", Call::Write, Kill::TornAtAPage, 2}, Both, false},
        {{"before_the_list_cut", Call::Cut, Kill::AtCall}, Deleting, false},
        {{"before_the_list_sync", Call::Sync, Kill::AtCall, 2}, Both, false},
        {{"before_the_commit", Call::Cut, Kill::AtCall, 2}, Deleting, false},
        {{"before_the_commit", Call::Cut, Kill::AtCall}, Adding, false},
        {{"before_the_commit_sync", Call::Sync, Kill::AtCall, 3}, Both, true},
        {{"while_writing", Call::Write, Kill::FromParent}, Both, false},
    };
    int restored = 0;
    for (const auto& [point, ways, changed] : points) {
        for (const Way way : {Adding, Deleting}) {
            if ((ways & way) == 0)
                continue;
            const std::string before = way == Adding ? m_old : m_new;
            const std::string after = way == Adding ? m_new : m_old;
            writeFile(file(), before);
            const std::string name = std::string(point.name) + (way == Adding ? "+" : "-");
            const std::string left = killAt(point, true);
            restored += left != before && left != after;

            const auto read = Dictionary(file()).readBytes();
            ASSERT_TRUE(read) << name;
            if (point.kill == Kill::FromParent) {
                ASSERT_TRUE(*read == before || *read == after) << name << ": neither list";
            } else {
                ASSERT_TRUE(*read == (changed ? after : before))
                    << name << ": " << read->size() << " bytes, not the "
                    << (changed ? "new" : "old") << " list";
            }
            EXPECT_EQ(readFile(file()), *read) << name << ": not put back on the disk";
            // Emptied, or never finished (ignored, and written over by the next writer).
            EXPECT_FALSE(parseJournal(readFile(journal))) << name;
            std::vector<std::string> problems;
            cli::checkList(*read, [&](const std::string& problem) { problems.push_back(problem); });
            EXPECT_EQ(problems, std::vector<std::string>{}) << name;
            EXPECT_EQ(filesIn(m_dir.path()),
                      (std::vector<std::string>{".dico.txt.zorva-journal", "dico.txt"}))
                << name;
            ASSERT_EQ(toggle(Dictionary(file())), UpdateResult::Written) << name;
            EXPECT_TRUE(readFile(file()) == (*read == m_old ? m_new : m_old)) << name;
        }
    }
    EXPECT_GT(restored, 0) << "no kill left a list that the journal had to put back";
    std::cout << "kills that left a torn list which the journal put back: " << restored << "\n";
}

} // namespace
} // namespace zorva
