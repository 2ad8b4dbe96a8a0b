// A pupil's write in place on the teacher's list, cut at every point: each write at each of its
// page boundaries (a SIGKILL), and each fsync, before and after it, with chosen subsets of what
// was not yet synced reaching the disk (a power cut). The next reader must find the old list or
// the new one, byte for byte, and after the next writer's add the check names nothing. Run as
// root: the pupil is the same process under the pupil's ids (seteuid), so that the writer's real
// choice between a rename and a write in place is made; skipped otherwise.
#include "cli/list_check.h"
#include "list_model.h"
#include "power_cut.h"
#include "support.h"
#include "wordlist/add_word.h"
#include "wordlist/delete_word.h"
#include "wordlist/dictionary.h"

#include <grp.h>
#include <iostream>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace zorva {
namespace {

using testing::CutPoint;
using testing::PowerCut;
using testing::readFile;
using testing::TempDir;
using testing::writeFile;

constexpr uid_t kPupil = 4201;
constexpr gid_t kClass = 4200;

// While it lives, the process acts as a pupil of the class (its effective ids): root's ids are
// kept as the saved ones, so that it can come back.
class AsPupil {
public:
    AsPupil()
    {
        const gid_t groups[] = {kClass};
        if (::setgroups(1, groups) != 0 || ::setegid(kPupil) != 0 || ::seteuid(kPupil) != 0)
            throw std::runtime_error("cannot act as the pupil");
    }
    AsPupil(const AsPupil&) = delete;
    AsPupil& operator=(const AsPupil&) = delete;
    ~AsPupil()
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

struct Row {
    const char* name;
    std::string list;
    Change change;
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
    explicit ClassList(std::string_view bytes)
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

    // The counting run: the write goes through, and tells where it may be cut.
    PowerCut counting;
    std::string now;
    {
        const ClassList fixture(row.list);
        Dictionary pupil(fixture.list());
        pupil.setSystemCalls(counting.calls());
        {
            const AsPupil as;
            ASSERT_EQ(pupil.update(row.change), UpdateResult::Written);
        }
        now = readFile(fixture.list());
    }
    const std::string& old = row.list;
    ASSERT_NE(now, old);
    const auto points = PowerCut::cutPointsOf(counting.count(), 4);

    std::map<std::string, std::map<std::string, int>> tally;
    std::vector<std::string> faults;
    for (const CutPoint& point : points) {
        const ClassList fixture(row.list);
        PowerCut cut(point);
        Dictionary pupil(fixture.list());
        pupil.setSystemCalls(cut.calls());
        const AsPupil as;
        (void)pupil.update(row.change);
        const std::string where =
            point.name() + " (" + std::filesystem::path(cut.cutFile()).filename().string() + ")";
        if (!cut.dead()) {
            faults.push_back(where + ": never reached, the calls differ from the counting run");
            continue;
        }

        const auto read = Dictionary(fixture.list()).readBytes();
        Outcome outcome = Outcome::Unreadable;
        if (read && *read == old)
            outcome = Outcome::Old;
        else if (read && *read == now)
            outcome = Outcome::New;
        else if (read && filledLines(*read) == filledLines(old))
            outcome = Outcome::OldWithBlankLines;
        else if (read && filledLines(*read) == filledLines(now))
            outcome = Outcome::NewWithBlankLines;
        else if (read)
            outcome = Outcome::Mixture;
        ++tally[nameOf(point.kind)][nameOf(outcome)];
        if (outcome != Outcome::Old && outcome != Outcome::New)
            faults.push_back(where + ": the reader found " + nameOf(outcome) + ", " +
                             std::to_string(read ? read->size() : 0) + " bytes");

        // The next writer goes ahead, and leaves a list that the check passes.
        const UpdateResult next = Dictionary(fixture.list()).update(adding({"SUIVANT"}));
        std::vector<std::string> problems;
        cli::checkList(readFile(fixture.list()),
                       [&](const std::string& problem) { problems.push_back(problem); });
        if (next != UpdateResult::Written || !problems.empty()) {
            ++tally[nameOf(point.kind)]["check names a fault after the next add"];
            faults.push_back(where + ": after the next add (" +
                             (next == UpdateResult::Written ? "written" : "not written") +
                             "), the check says: " +
                             (problems.empty() ? std::string("nothing") : problems.front()));
        }
    }

    std::cout << row.name << ": " << old.size() << " -> " << now.size() << " bytes, "
              << counting.count().writeCuts.size() << " writes, " << counting.count().syncs.size()
              << " fsyncs, " << points.size() << " cut points\n";
    for (const auto& [kind, outcomes] : tally) {
        std::cout << "  " << kind << ":";
        for (const auto& [outcome, n] : outcomes)
            std::cout << " " << outcome << " " << n << ";";
        std::cout << "\n";
    }
    for (std::size_t i = 0; i < faults.size() && i < 10; ++i)
        ADD_FAILURE() << faults[i];
    EXPECT_EQ(faults.size(), 0u) << "cut points that left a fault, of " << points.size();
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
        Row{"journal_of_many_pages", listOf(600, "\r\n"), adding({"ZORVA"})}),
    [](const auto& row) { return std::string(row.param.name); });

} // namespace
} // namespace zorva
