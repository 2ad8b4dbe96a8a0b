// A pupil's write in place on the teacher's list, cut at every point: each write at each of its
// page boundaries (a SIGKILL), and each fsync, before and after it, with chosen subsets of what
// was not yet synced reaching the disk (a power cut). The next reader must find the old list or
// the new one, byte for byte, and after the next writer's add the check names nothing. Run as
// root: the pupil is the same process under the pupil's ids (seteuid), so that the writer's real
// choice between a rename and a write in place is made; skipped otherwise. Each row prints how
// many cut points it has and what the readers found at each kind of cut. Below, the model of the
// disk itself, on one file.
#include "cli/list_check.h"
#include "list_model.h"
#include "power_cut.h"
#include "support.h"
#include "wordlist/add_word.h"
#include "wordlist/delete_word.h"
#include "wordlist/dictionary.h"

#include <fcntl.h>
#include <grp.h>
#include <iostream>
#include <map>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zorva {
namespace {

using testing::CutPoint;
using testing::PowerCut;
using testing::readFile;
using testing::TempDir;
using testing::writeFile;

constexpr gid_t kClass = 4200;
// A pupil of the class, who may write the list; a user outside it, who may only read it.
struct User {
    uid_t uid;
    gid_t gid;
};
constexpr User kPupil{4201, kClass};
constexpr User kOutsider{4301, 4301};

// While it lives, the process acts as the user (its effective ids): root's ids are kept as the
// saved ones, so that it can come back.
class As {
public:
    explicit As(const User& user)
    {
        if (::setgroups(1, &user.gid) != 0 || ::setegid(user.gid) != 0 || ::seteuid(user.uid) != 0)
            throw std::runtime_error("cannot act as another user");
    }
    As(const As&) = delete;
    As& operator=(const As&) = delete;
    ~As()
    {
        if (::seteuid(0) != 0 || ::setegid(0) != 0 || ::setgroups(0, nullptr) != 0)
            std::abort();
    }
};

// A word of its own for each number: its digits written with letters.
std::string wordOf(int number, std::size_t length = 0)
{
    std::string word = "MOT";
    for (; number > 0; number /= 26)
        word += static_cast<char>('A' + number % 26);
    if (word.size() < length)
        word.append(length - word.size(), 'Q');
    return word;
}

// A marked line of ten slots, each holding a word of its own but the tenth when free.
std::string lineOf(int line, bool free, std::string_view eol, std::size_t wordLength = 0)
{
    std::string text = markerText(10 * line);
    for (int slot = 0; slot < 10; ++slot) {
        text += ",";
        if (slot < 9 || !free)
            text += wordOf(10 * line + slot, wordLength);
    }
    return text + "," + std::string(eol);
}

// lines lines numbered from first, the one numbered free with its tenth slot free, which an add
// fills.
std::string listOf(int lines, std::string_view eol, int free = 1, int first = 1)
{
    std::string text;
    for (int line = first; line < first + lines; ++line)
        text += lineOf(line, line == free, eol);
    return text;
}

// A list of exactly size bytes, its first line's tenth slot free: its last line's words are
// made longer until it is.
std::string listOfSize(std::size_t size)
{
    std::string text;
    int line = 1;
    while (text.size() + 2 * lineOf(line, false, "\r\n").size() < size) {
        text += lineOf(line, line == 1, "\r\n");
        ++line;
    }
    std::string last = lineOf(line, false, "\r\n");
    last.insert(last.find(',') + 1, std::string(size - text.size() - last.size(), 'Q'));
    return text + last;
}

using Change = std::function<bool(std::string& bytes)>;

WordBatch batchOf(const std::vector<std::string>& words)
{
    WordBatch batch;
    for (const auto& word : words)
        batch.push(word);
    return batch;
}

Change adding(std::vector<std::string> words)
{
    return [words = std::move(words)](std::string& bytes) {
        WordsAdded added = withWordsAdded(bytes, batchOf(words));
        if (std::find(added.fates.begin(), added.fates.end(), WordFate::Taken) == added.fates.end())
            return false;
        bytes = std::move(added.text);
        return true;
    };
}

Change deleting(std::vector<std::string> words)
{
    return [words = std::move(words)](std::string& bytes) {
        const auto fates = deleteWordsFrom(bytes, batchOf(words));
        return std::find(fates.begin(), fates.end(), WordFate::Taken) != fates.end();
    };
}

std::vector<std::string> manyWords(int count)
{
    std::vector<std::string> words;
    for (int i = 0; i < count; ++i)
        words.push_back("IMPORT" + wordOf(i).substr(3));
    return words;
}

// Where a writer that died first was cut: in its last write to the list, or its first write to
// another file (the journal), at the write's first page boundary.
enum class DiedIn { TheList, AnotherFile };

// A writer that died at a cut point: what it was doing, and where.
struct DeadWriter {
    Change change;
    CutPoint cut;
};

struct Row {
    const char* name;
    std::string list;
    Change change;
    /// A pupil's write that died on this list first, left as it left it.
    std::optional<Change> before = std::nullopt;
    DiedIn diedIn = DiedIn::TheList;
};

void PrintTo(const Row& row, std::ostream* out)
{
    *out << row.name;
}

// The lines that hold something: a list read with blank lines among them says the same words.
std::vector<std::string> filledLines(std::string_view bytes)
{
    std::vector<std::string> lines;
    for (auto& line : splitLines(bytes)) {
        if (line.find_first_not_of(" \t") != std::string::npos)
            lines.push_back(std::move(line));
    }
    return lines;
}

// The teacher's class: a folder the pupils may not write (2755, the class's group), the list in
// it that they may (0664), made by the teacher (root here). The teacher's own write of the list,
// which changes nothing in it, comes first: whatever an owner's write sets up beside a list that
// others may write is there, as in a class folder in use.
class ClassList {
public:
    explicit ClassList(std::string_view bytes, const std::optional<DeadWriter>& dead = {})
    {
        const auto real = std::filesystem::canonical(m_dir.path());
        if (::chmod(real.c_str(), 0755) != 0)
            throw std::runtime_error("chmod");
        m_folder = real / "classe";
        std::filesystem::create_directory(m_folder);
        if (::chown(m_folder.c_str(), 0, kClass) != 0 || ::chmod(m_folder.c_str(), 02755) != 0)
            throw std::runtime_error("chown");
        writeFile(list(), bytes);
        if (::chown(list().c_str(), 0, kClass) != 0 || ::chmod(list().c_str(), 0664) != 0)
            throw std::runtime_error("chown");
        if (Dictionary(list()).update([](std::string&) { return true; }) != UpdateResult::Written)
            throw std::runtime_error("the teacher's write failed");
        if (dead) {
            PowerCut cut(dead->cut);
            Dictionary pupil(list());
            pupil.setSystemCalls(cut.calls());
            const As as(kPupil);
            (void)pupil.update(dead->change);
            if (!cut.dead())
                throw std::runtime_error("the first writer did not die");
        }
    }
    std::filesystem::path list() const { return m_folder / "dico.txt"; }

private:
    TempDir m_dir{testing::bigFilesRoot()};
    std::filesystem::path m_folder;
};

enum class Outcome { Old, New, OldWithBlankLines, NewWithBlankLines, Mixture, Unreadable };

const char* nameOf(Outcome outcome)
{
    switch (outcome) {
    case Outcome::Old:
        return "old";
    case Outcome::New:
        return "new";
    case Outcome::OldWithBlankLines:
        return "old words, blank lines";
    case Outcome::NewWithBlankLines:
        return "new words, blank lines";
    case Outcome::Mixture:
        return "mixture";
    case Outcome::Unreadable:
        break;
    }
    return "unreadable";
}

const char* nameOf(CutPoint::Kind kind)
{
    switch (kind) {
    case CutPoint::Kind::Write:
        return "write cut at a page";
    case CutPoint::Kind::BeforeSync:
        return "power cut before fsync";
    case CutPoint::Kind::AfterSync:
        break;
    }
    return "power cut after fsync";
}

class PowerCutInPlace : public ::testing::TestWithParam<Row> {};

TEST_P(PowerCutInPlace, TheNextReaderFindsTheOldListOrTheNewAndTheNextWriterACleanOne)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root, to act as a pupil without an account";
    const Row& row = GetParam();

    // A writer that died first, where the row says.
    std::optional<DeadWriter> dead;
    if (row.before) {
        PowerCut counting;
        const ClassList fixture(row.list);
        Dictionary writer(fixture.list());
        writer.setSystemCalls(counting.calls());
        {
            const As pupil(kPupil);
            ASSERT_EQ(writer.update(*row.before), UpdateResult::Written);
        }
        const auto& writes = counting.count().writes;
        for (std::size_t w = 0; w < writes.size(); ++w) {
            const bool list = std::filesystem::path(writes[w].file) == fixture.list();
            if (list != (row.diedIn == DiedIn::TheList) || (dead && !list))
                continue;
            const std::size_t through = writes[w].cuts.size() > 1 ? writes[w].cuts[1] : 0;
            dead = DeadWriter{*row.before,
                              {CutPoint::Kind::Write, static_cast<int>(w + 1), through, 0}};
        }
        ASSERT_TRUE(dead) << "the first writer never wrote there";
    }

    // The counting run: the write goes through, and tells where it may be cut. The list stays
    // the teacher's: it was written in place.
    PowerCut counting;
    std::string now;
    {
        const ClassList fixture(row.list, dead);
        Dictionary writer(fixture.list());
        writer.setSystemCalls(counting.calls());
        {
            const As pupil(kPupil);
            ASSERT_EQ(writer.update(row.change), UpdateResult::Written);
        }
        now = readFile(fixture.list());
        for (const User& reader : {kOutsider, kPupil}) {
            const As as(reader);
            EXPECT_EQ(Dictionary(fixture.list()).readBytes(), now) << "the write did not stand";
        }
        struct stat info {};
        ASSERT_EQ(::stat(fixture.list().c_str(), &info), 0);
        EXPECT_EQ(info.st_uid, 0u);
        EXPECT_EQ(info.st_gid, kClass);
        EXPECT_EQ(info.st_mode & 07777, 0664u);
    }
    const std::string& old = row.list;
    ASSERT_NE(now, old);
    const auto points = PowerCut::cutPointsOf(counting.count(), 4);

    std::map<std::string, std::map<std::string, int>> tally;
    std::vector<std::string> faults;
    std::size_t faultyCuts = 0;
    for (const CutPoint& point : points) {
        const std::size_t faultsBefore = faults.size();
        const ClassList fixture(row.list, dead);
        PowerCut cut(point);
        Dictionary writer(fixture.list());
        writer.setSystemCalls(cut.calls());
        {
            const As pupil(kPupil);
            (void)writer.update(row.change);
        }
        const std::string where =
            point.name() + " (" + std::filesystem::path(cut.cutFile()).filename().string() + ")";
        if (!cut.dead()) {
            faults.push_back(where + ": never reached, the calls differ from the counting run");
            continue;
        }

        // The next readers: one who may not write the list, then a pupil, who may.
        const auto outcomeOf = [&](const std::optional<std::string>& read) {
            if (read && *read == old)
                return Outcome::Old;
            if (read && *read == now)
                return Outcome::New;
            if (read && filledLines(*read) == filledLines(old))
                return Outcome::OldWithBlankLines;
            if (read && filledLines(*read) == filledLines(now))
                return Outcome::NewWithBlankLines;
            return read ? Outcome::Mixture : Outcome::Unreadable;
        };
        std::optional<std::string> read;
        {
            const As outsider(kOutsider);
            read = Dictionary(fixture.list()).readBytes();
        }
        const Outcome outsiderSaw = outcomeOf(read);
        if (outsiderSaw != Outcome::Old && outsiderSaw != Outcome::New)
            faults.push_back(where + ": a reader who may not write found " + nameOf(outsiderSaw));
        const As pupil(kPupil);
        read = Dictionary(fixture.list()).readBytes();
        const Outcome outcome = outcomeOf(read);
        const std::string kind = std::string(nameOf(point.kind)) + " of " +
                                 std::filesystem::path(cut.cutFile()).filename().string();
        ++tally[kind][nameOf(outcome)];
        if (outcome != Outcome::Old && outcome != Outcome::New)
            faults.push_back(where + ": a pupil who reads found " + nameOf(outcome) + ", " +
                             std::to_string(read ? read->size() : 0) + " bytes");

        // The next writer goes ahead, and leaves a list that the check passes.
        const UpdateResult next = Dictionary(fixture.list()).update(adding({"SUIVANT"}));
        std::vector<std::string> problems;
        cli::checkList(readFile(fixture.list()),
                       [&](const std::string& problem) { problems.push_back(problem); });
        if (next != UpdateResult::Written || !problems.empty()) {
            ++tally[kind]["check names a fault after the next add"];
            faults.push_back(where + ": after the next add (" +
                             (next == UpdateResult::Written ? "written" : "not written") +
                             "), the check says: " +
                             (problems.empty() ? std::string("nothing") : problems.front()));
        }
        faultyCuts += faults.size() > faultsBefore;
    }

    std::cout << row.name << ": " << old.size() << " -> " << now.size() << " bytes, "
              << counting.count().writes.size() << " writes, " << counting.count().syncs.size()
              << " fsyncs, " << points.size() << " cut points, " << faultyCuts << " with a fault\n";
    for (const auto& [kind, outcomes] : tally) {
        std::cout << "  " << kind << ":";
        for (const auto& [outcome, n] : outcomes)
            std::cout << " " << outcome << " " << n << ";";
        std::cout << "\n";
    }
    for (std::size_t i = 0; i < faults.size() && i < 10; ++i)
        ADD_FAILURE() << faults[i];
    EXPECT_EQ(faultyCuts, 0u) << "cut points that left a fault, of " << points.size();
}

INSTANTIATE_TEST_SUITE_P(
    Lists, PowerCutInPlace,
    ::testing::Values(
        Row{"crlf_add_moves_every_line", listOf(200, "\r\n"), adding({"ZORVA"})},
        Row{"lf_only_add", listOf(200, "\n"), adding({"ZORVA"})},
        Row{"a_line_longer_than_a_page",
            lineOf(1, true, "\r\n") + lineOf(2, false, "\r\n", 500) + listOf(48, "\r\n", 0, 3),
            adding({"ZORVA"})},
        Row{"list_of_4095_bytes", listOfSize(4095), adding({"ZORVA"})},
        Row{"list_of_4097_bytes", listOfSize(4097), adding({"ZORVA"})},
        Row{"add_makes_a_middle_line_longer", listOf(200, "\r\n", 100), adding({"ZORVA"})},
        Row{"delete_makes_the_first_line_shorter", listOf(200, "\r\n", 0), deleting({wordOf(10)})},
        Row{"import_of_many_words", listOf(100, "\r\n"), adding(manyWords(400))},
        Row{"journal_of_many_pages", listOf(600, "\r\n"), adding({"ZORVA"})},
        Row{"after_a_writer_that_died", listOf(200, "\r\n"), adding({"ZORVA"}), adding({"AVANT"})},
        Row{"after_a_writer_that_died_in_its_journal", listOf(200, "\r\n"), adding({"ZORVA"}),
            adding({"AVANT"}), DiedIn::AnotherFile}),
    [](const auto& row) { return std::string(row.param.name); });

// The model itself, on one file: a write of three pages (its first piece partial), an fsync, a
// write of two pages, a truncate, an fsync. What each cut point leaves in the file, and that the
// dead writer's lock went with it.
struct ModelCase {
    const char* name;
    CutPoint cut;
    std::string left;
};

void PrintTo(const ModelCase& row, std::ostream* out)
{
    *out << row.name;
}

const std::string kA(5000, 'A');
const std::string kB(9000, 'B');
const std::string kC(5000, 'C');
const std::string kFirstSynced = std::string(100, 'A') + kB;

// The writer's calls, made whatever they return, as code that is not told of its death.
void writeModelFile(const SystemCalls& calls, const std::filesystem::path& file)
{
    const int fd = calls.openat(AT_FDCWD, file.c_str(), O_RDWR | O_CLOEXEC, 0);
    (void)calls.flock(fd, LOCK_EX);
    (void)calls.pwrite(fd, kB.data(), kB.size(), 100);
    (void)calls.fsync(fd);
    (void)calls.pwrite(fd, kC.data(), kC.size(), 0);
    (void)calls.ftruncate(fd, 6000);
    (void)calls.fsync(fd);
    (void)calls.close(fd);
}

class PowerCutModel : public ::testing::TestWithParam<ModelCase> {};

TEST_P(PowerCutModel, LeavesWhatTheDiskWouldHold)
{
    const TempDir dir;
    const auto file = dir / "f";
    writeFile(file, kA);
    PowerCut cut(GetParam().cut);
    writeModelFile(cut.calls(), file);
    EXPECT_TRUE(cut.dead());
    EXPECT_EQ(cut.cutFile(), std::filesystem::canonical(file).string());
    const std::string left = readFile(file);
    EXPECT_EQ(left.size(), GetParam().left.size());
    EXPECT_TRUE(left == GetParam().left);

    errno = 0;
    EXPECT_EQ(cut.calls().pwrite(0, "x", 1, 0), -1);
    EXPECT_EQ(errno, EIO);
    const int other = ::open(file.c_str(), O_RDWR | O_CLOEXEC);
    EXPECT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0) << "the dead writer's lock is still held";
    ::close(other);
}

INSTANTIATE_TEST_SUITE_P(
    Cuts, PowerCutModel,
    ::testing::Values(
        ModelCase{"before_the_first_write", {CutPoint::Kind::Write, 1, 0, 0}, kA},
        ModelCase{"first_write_at_its_first_page",
                  {CutPoint::Kind::Write, 1, 3996, 0},
                  std::string(100, 'A') + std::string(3996, 'B') + std::string(904, 'A')},
        ModelCase{"second_write_at_its_page",
                  {CutPoint::Kind::Write, 2, 4096, 0},
                  std::string(4096, 'C') + kFirstSynced.substr(4096)},
        ModelCase{"first_sync_nothing_reached", {CutPoint::Kind::BeforeSync, 1, 0, 1}, kA},
        ModelCase{"first_sync_all_reached", {CutPoint::Kind::BeforeSync, 1, 0, 0}, kFirstSynced},
        ModelCase{"first_sync_only_the_second_page",
                  {CutPoint::Kind::BeforeSync, 1, 0, 3},
                  std::string(4096, 'A') + std::string(4096, 'B')},
        ModelCase{"first_sync_taken", {CutPoint::Kind::AfterSync, 1, 0, 0}, kFirstSynced},
        ModelCase{
            "second_sync_nothing_reached", {CutPoint::Kind::BeforeSync, 2, 0, 1}, kFirstSynced},
        ModelCase{"second_sync_only_the_first_page",
                  {CutPoint::Kind::BeforeSync, 2, 0, 2},
                  std::string(4096, 'C') + kFirstSynced.substr(4096)},
        ModelCase{"second_sync_only_the_truncate",
                  {CutPoint::Kind::BeforeSync, 2, 0, 4},
                  kFirstSynced.substr(0, 6000)},
        ModelCase{"second_sync_all_reached",
                  {CutPoint::Kind::BeforeSync, 2, 0, 0},
                  kC + std::string(1000, 'B')}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(PowerCutModel, ACountingRunNamesEachWritesPagesAndEachSyncsSubsets)
{
    const TempDir dir;
    writeFile(dir / "f", kA);
    PowerCut counting;
    writeModelFile(counting.calls(), dir / "f");
    EXPECT_FALSE(counting.dead());
    EXPECT_EQ(readFile(dir / "f"), kC + std::string(1000, 'B'));
    const auto& count = counting.count();
    ASSERT_EQ(count.writes.size(), 2u);
    EXPECT_EQ(count.writes[0].cuts, (std::vector<std::size_t>{0, 3996, 8092}));
    EXPECT_EQ(count.writes[1].cuts, (std::vector<std::size_t>{0, 4096}));
    using Sync = std::pair<std::size_t, std::size_t>;
    EXPECT_EQ(count.syncs, (std::vector<Sync>{{3, 0}, {3, 0}}));
    // Each write at each cut; each fsync before it with all, none, each of 3 alone and 4 random
    // subsets, and after it once (nothing is left unsynced).
    EXPECT_EQ(PowerCut::cutPointsOf(count, 4).size(), 3u + 2u + 2 * (9u + 1u));
}

} // namespace
} // namespace zorva
