// Reading the word list: lines, slots, markers and the slot count.
#include "list_model.h"
#include "support.h"
#include "wordlist/dictionary.h"
#include "wordlist/mount_locks.h"

#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace zorva {
namespace {

using testing::crlf;
using testing::TempDir;
using testing::writeFile;

TEST(SplitLines, EveryLineEndReadsAlikeAndAFinalOneStartsNoLine)
{
    const std::vector<std::string> two{" 10,A,", " 20,B,"};
    EXPECT_EQ(splitLines(" 10,A,\r\n 20,B,\r\n"), two);
    EXPECT_EQ(splitLines(" 10,A,\r\n 20,B,"), two);
    EXPECT_EQ(splitLines(" 10,A,\n 20,B,\n"), two);
    EXPECT_EQ(splitLines(" 10,A,\r 20,B,\r"), two);
    EXPECT_EQ(splitLines("\xEF\xBB\xBF 10,A,\r\n 20,B,"), two);
    EXPECT_EQ(splitLines(" 10,A,\r\n\r\n"), (std::vector<std::string>{" 10,A,", ""}));
    EXPECT_TRUE(splitLines("").empty());
    EXPECT_EQ(splitLines("\r\n"), std::vector<std::string>{""});
}

// Commas and line ends are found in 64-byte blocks: every length around a block's end, every
// start inside the first blocks, and separators at every place in them.
TEST(Separators, AllFoundInOrderWhereverTheyStandAndFromWhereverTheSearchStarts)
{
    std::mt19937 random(20261213);
    const std::string_view alphabet = "ab,\r\n";
    for (std::size_t size = 0; size <= 200; ++size) {
        std::string text;
        for (std::size_t i = 0; i < size; ++i)
            text += alphabet[random() % (size % 3 == 0 ? 2 : alphabet.size())];
        for (std::size_t from = 0; from <= std::min<std::size_t>(size, 130); from += 7) {
            std::vector<std::size_t> expected;
            for (std::size_t i = from; i < size; ++i) {
                if (text[i] == ',' || text[i] == '\r' || text[i] == '\n')
                    expected.push_back(i);
            }
            std::vector<std::size_t> found;
            Separators separators(text, from);
            for (std::size_t at = separators.next(); at < size; at = separators.next())
                found.push_back(at);
            EXPECT_EQ(found, expected) << "size " << size << ", from " << from;
            EXPECT_EQ(separators.next(), size) << "size " << size << ", from " << from;
        }
    }
}

TEST(JoinLines, CrLfBetweenLinesAndLeadingEmptyLinesVanish)
{
    EXPECT_EQ(joinLines({" 10,A,", " 20,B,"}), " 10,A,\r\n 20,B,");
    EXPECT_EQ(joinLines({"", "", " 10,A,", "", " 20,B,"}), " 10,A,\r\n\r\n 20,B,");
    EXPECT_EQ(joinLines({}), "");
}

// The bytes a rewrite with no change saves.
std::string rewritten(std::string bytes)
{
    ListWalk walk(bytes);
    while (walk.next()) {
    }
    walk.rewrite(bytes, {});
    return bytes;
}

TEST(ListWalk, WhatARewriteKeepsOfTheBytes)
{
    const std::vector<std::pair<std::string, std::string>> cases{
        {" 10,A,\r\n 20,B,\r\n", " 10,A,\r\n 20,B,\r\n"}, // already as saved: kept as is
        {" 10,A,\r\n\r\n", " 10,A,\r\n\r\n"},             // a final empty line stays
        {" 10,A,\r\n 20,B,", " 10,A,\r\n 20,B,\r\n"},     // no final line end
        {" 10,A,\n 20,B,\r\n", " 10,A,\r\n 20,B,\r\n"},   // lone LF
        {" 10,A,\r 20,B,\r\n", " 10,A,\r\n 20,B,\r\n"},   // lone CR
        {" 10,A,\r\r\n", " 10,A,\r\n\r\n"},               // lone CR before a CR LF
        {"\r\n\r\n 10,A,\r\n", " 10,A,\r\n"},             // leading empty lines vanish
        {"\xEF\xBB\xBF 10,A,\r\n", " 10,A,\r\n"},         // byte-order mark dropped
        {"", ""},
        {"\r\n", ""},
        // Once the empty lines above it are gone, a mark would stand where every reader skips
        // it: it goes too, or the first line would change meaning on the next read.
        {"\r\n\r\n\xEF\xBB\xBF 10,A,\r\n", " 10,A,\r\n"},
        {"\r\n\xEF\xBB\xBF 10,A,\r\n\r\n", " 10,A,\r\n\r\n"},
        {"\r\n\xEF\xBB\xBF\r\n\xEF\xBB\xBF 10,A,", " 10,A,\r\n"},
    };
    for (const auto& [bytes, saved] : cases) {
        EXPECT_EQ(rewritten(bytes), saved) << bytes;
        // What is written back reads back as the same lines, and is saved again as it is.
        EXPECT_EQ(listLines(saved), listLines(bytes)) << bytes;
        EXPECT_EQ(rewritten(saved), saved) << bytes;
    }
}

TEST(Slots, SlotKIsBetweenTheKthAndNextComma)
{
    const std::string_view line = " 10,CHAT,,LAPIN,SOURIS,CHEVAL,VACHE,POULE,CANARD,TIGRE,LION,";
    EXPECT_EQ(slotOf(line, 1), "CHAT");
    EXPECT_EQ(slotOf(line, 2), "");
    EXPECT_EQ(slotOf(line, 3), "LAPIN");
    EXPECT_EQ(slotOf(line, 10), "LION");
    // A hand-made line with too few commas gives empty slots, not what lies beyond.
    EXPECT_EQ(slotOf(" 10,CHAT,CHIEN", 2), "");
    EXPECT_EQ(slotOf(" 10,CHAT,CHIEN", 5), "");
    EXPECT_EQ(slotOf("no comma at all", 1), "");
    EXPECT_TRUE(isBlank("   "));
    EXPECT_TRUE(isBlank(""));
    EXPECT_FALSE(isBlank(" A "));
}

TEST(Markers, NumbersAndTexts)
{
    EXPECT_EQ(markerText(20), " 20");
    // The slot count's reading: the number before the first comma, whatever follows it.
    EXPECT_EQ(markerNumber(" 20,A,"), 20);
    EXPECT_EQ(markerNumber(" 20"), 0);
    EXPECT_EQ(markerNumber("   100,"), 100);
    EXPECT_EQ(markerNumber("20,"), 20);
    EXPECT_EQ(markerNumber("x20,"), 0);
    EXPECT_EQ(markerNumber(" 12ab,"), 12);
    EXPECT_EQ(markerNumber(" 99999999999999999999,"), INT32_MAX);
    // A block line's number: only a marker written as the program writes one.
    EXPECT_EQ(blockNumberOf(" 20,A,"), 20);
    EXPECT_EQ(blockNumberOf(" 2147483650,"), 2147483650);
    for (const std::string_view line :
         {" 20", " 25,", " 020,", "20,", "  20,", " 20a,", " 20 0,", " 0,"})
        EXPECT_EQ(blockNumberOf(line), 0) << line;
}

struct SlotCountCase {
    const char* name;
    std::string bytes;
    std::int32_t expected;
};

void PrintTo(const SlotCountCase& c, std::ostream* out)
{
    *out << c.name;
}

class SlotCount : public ::testing::TestWithParam<SlotCountCase> {};

TEST_P(SlotCount, ReadsTheLastMarkedLine)
{
    TempDir dir;
    writeFile(dir / "dico.txt", GetParam().bytes);
    EXPECT_EQ(Dictionary(dir / "dico.txt").slotCount(), GetParam().expected);
    // The whole-text reading agrees with the reading from the end.
    EXPECT_EQ(ListWalk(GetParam().bytes).slotCount(), GetParam().expected);
}

const std::string kLongLine = " 30," + std::string(10000, 'A') + ",,,,,,,,,,";
// Lines without a marker after the last marked one, longer than one read from the end.
const std::string kLongTail = crlf({"", "   ", "une ligne de texte"}) + std::string(20000, ' ');
// A long last line that holds a space and a digit wherever a read from the end may cut it (at an
// even distance from the end): the cut piece is no marked line.
std::string spacedDigitsLine()
{
    std::string line = " 20,";
    for (int i = 0; i < 40000; ++i)
        line += " 7";
    return line + "X,\r\n";
}

INSTANTIATE_TEST_SUITE_P(
    Files, SlotCount,
    ::testing::Values(
        SlotCountCase{"two_lines", " 10,A,,,,,,,,,,\r\n 20,B,,,,,,,,,,\r\n", 20},
        SlotCountCase{"no_final_crlf", " 10,A,,,,,,,,,,\r\n 20,B,,,,,,,,,,", 20},
        SlotCountCase{"hundred", " 100,,,,,,,,,,,\r\n", 100}, SlotCountCase{"empty_file", "", 0},
        SlotCountCase{"only_crlf", "\r\n", 0},
        SlotCountCase{"all_slots_empty", " 30,,,,,,,,,,,\r\n", 30},
        SlotCountCase{"lf_only", " 10,A,\n 20,B,\n", 20},
        SlotCountCase{"lone_cr", " 10,A,\r 40,B,\r", 40},
        SlotCountCase{"bom_single_line", "\xEF\xBB\xBF 10,A,\r\n", 10},
        // A last marked line without a comma has no number before it.
        SlotCountCase{"no_comma", " 10,A,\r\n 20\r\n", 0},
        SlotCountCase{"long_last_line", " 10,A,\r\n" + kLongLine + "\r\n", 30},
        // Lines without a marker after the last marked one are skipped: what an editor leaves
        // (a blank line), spaces, stray text, a number without its leading space.
        SlotCountCase{"ends_with_empty_line", " 10,A,,,,,,,,,,\r\n\r\n", 10},
        SlotCountCase{"lf_then_cr", " 10,A,\n\r", 10},
        SlotCountCase{"trailing_spaces_and_text", crlf({" 10,A,", " 20,B,", "  ", "FIN,"}), 20},
        SlotCountCase{"no_leading_space", " 10,A,,,,,,,,,,\r\n20,B,\r\n", 10},
        SlotCountCase{"no_number", " 10,A,\r\nX,B,\r\n", 10},
        SlotCountCase{"long_tail", " 10,A,\r\n 70,B,\r\n" + kLongTail, 70},
        SlotCountCase{"long_tail_after_long_line", kLongLine + kLongTail, 30},
        SlotCountCase{"cut_inside_a_long_last_line", " 10,A,\r\n" + spacedDigitsLine(), 20},
        // A marker is a space followed by a digit: nothing else counts.
        SlotCountCase{"no_marker_at_all", crlf({"10,A,", "", "  20,B,"}), 0},
        SlotCountCase{"long_marker", "\r\n" + std::string(9000, ' ') + "70,A,\r\n", 0}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(SlotCount, MissingOrUnreadableFileCountsZero)
{
    TempDir dir;
    EXPECT_EQ(Dictionary(dir / "dico.txt").slotCount(), 0);
    std::filesystem::create_directory(dir / "dico.txt");
    EXPECT_EQ(Dictionary(dir / "dico.txt").slotCount(), 0);
    EXPECT_FALSE(Dictionary(dir / "dico.txt").readBytes());
}

TEST(ListWalk, LinesOfEveryKindOfEndInALargeFile)
{
    TempDir dir;
    std::string bytes;
    std::vector<std::string> expected;
    for (int i = 0; i < 40; ++i) {
        expected.push_back(markerText(10 * (i + 1)) + "," +
                           std::string(static_cast<std::size_t>(7000 + i), char('A' + i % 26)));
        bytes += expected.back();
        bytes += (i % 3 == 0) ? "\r\n" : (i % 3 == 1) ? "\n" : "\r";
    }
    writeFile(dir / "dico.txt", bytes);
    const auto read = Dictionary(dir / "dico.txt").readBytes();
    ASSERT_TRUE(read);
    std::vector<std::string> lines;
    ListWalk walk(*read);
    while (const auto line = walk.next())
        lines.emplace_back(line->text);
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(rewritten(bytes), savedLines(expected));
}

} // namespace
} // namespace zorva

namespace zorva {
namespace {

// The slots of each line that some number from 10 to slotCount + 9 reaches, worked out by hand,
// written as the slot numbers 1 to 10.
struct ReachCase {
    const char* name;
    std::vector<std::string> lines;
    std::vector<std::vector<int>> reached;
};

TEST(ReachableSlots, WhichSlotsADrawReaches)
{
    const std::string full = ",A,B,C,D,E,F,G,H,I,J,";
    const std::string empty = ",,,,,,,,,,,";
    const std::string line10 = " 10" + full;
    const std::string all = " 20" + empty;
    const std::vector<int> every{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    const std::vector<ReachCase> cases{
        // 10..19 reach the line " 10"; slot 10 by 10, no eleventh slot
        {"one_line", {" 10" + full + ","}, {every}},
        {"two_lines", {line10, all}, {every, every}},
        // slot count 30 without a line " 20": 20..29 reach the last marked line
        {"missing_marker", {line10, " 30" + empty}, {every, every}},
        // a line whose marker is not a decade's is reached only as the last marked line: 25 gives
        // numbers up to 34, and 30..34 end in 0 to 4
        {"odd_last_marker", {line10, " 25" + empty}, {every, every}},
        {"odd_middle_marker", {line10, " 15" + empty, " 20" + empty}, {every, {}, every}},
        // only the first of two equal markers is found
        {"duplicate_marker", {line10, " 10" + empty, " 20" + empty}, {every, {}, every}},
        // lines without a marker are never reached, nor the slots a short line lacks
        {"unmarked", {line10, "CHAT,,CHIEN", "", " 20,,,"}, {every, {}, {}, {1, 2}}},
        {"no_marker", {"10,,,", "CHAT,,CHIEN"}, {{}, {}}},
        // a marker beyond the numbers of the slot count is never reached
        {"beyond", {line10, " 30" + empty, " 20,"}, {every, {}, {}}},
    };
    for (const auto& c : cases) {
        std::string text;
        for (const auto& line : c.lines)
            text += line + "\r\n";
        text.resize(text.size() - 2);
        const auto reached = reachableSlots(text);
        ASSERT_EQ(reached.size(), c.reached.size()) << c.name;
        for (std::size_t i = 0; i < reached.size(); ++i) {
            std::bitset<kSlotsPerLine> expected;
            for (const int k : c.reached[i])
                expected.set(static_cast<std::size_t>(k - 1));
            EXPECT_EQ(reached[i], expected) << c.name << " line " << i;
        }
    }
}

} // namespace
} // namespace zorva

namespace zorva {
namespace {

// How many of the numbers 10 to slotCount + 9 reach each slot, counted number by number from the
// draw's rules (nothing of the list's code but the line split): the first line whose text before
// its first comma is the number with its last digit made 0, else the last line that starts with
// a space and a digit; the slot of the last digit, 0 meaning 10.
std::vector<std::array<std::uint64_t, kSlotsPerLine>> countByNumbers(const std::string& text,
                                                                     std::int64_t slotCount)
{
    const auto lines = splitLines(text);
    std::vector<std::array<std::uint64_t, kSlotsPerLine>> counts(lines.size());
    std::optional<std::size_t> last;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].size() >= 2 && lines[i][0] == ' ' && std::isdigit(lines[i][1]))
            last = i;
    }
    for (std::int64_t number = 10; number <= slotCount + 9 && last; ++number) {
        const std::string wanted = " " + std::to_string(number - number % 10);
        std::size_t line = *last;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const auto comma = lines[i].find(',');
            if (comma != std::string::npos && lines[i].substr(0, comma) == wanted) {
                line = i;
                break;
            }
        }
        ++counts[line][static_cast<std::size_t>(number % 10 == 0 ? 9 : number % 10 - 1)];
    }
    return counts;
}

TEST(ListWalk, EachSlotWeighsTheNumbersThatReachIt)
{
    const std::string e = ",,,,,,,,,,,";
    const std::vector<std::vector<std::string>> files{
        {" 10" + e, " 20" + e, " 30" + e},
        {" 10" + e, " 30" + e},             // " 20" missing: its numbers go to the last line
        {" 20" + e, " 40" + e},             // " 10" missing too
        {" 10" + e, " 25" + e},             // a last marker that is no decade's
        {" 10" + e, " 37" + e, "", "FIN,"}, // ... followed by lines without a marker
        {" 10" + e, " 10" + e, " 20" + e},  // a second " 10" is never found
        {" 50" + e, " 10" + e, " 30" + e},  // markers out of order
        {"\xEF\xBB\xBF 10" + e, " 20" + e}, // a byte-order mark before the first marker
        {" 10" + e, " 20,A,B"},             // a last line with few commas
        {"10" + e, "X,"},                   // no marker at all
        {" 10" + e, " 30" + e, " 20 " + e}, // the last marked line is no decade's: 20 to 29
        {" 30" + e, " 10" + e, " 20" + e, " 7" + e}, // a count of 7: 10 to 16 only
    };
    for (const auto& lines : files) {
        std::string bytes;
        for (const auto& line : lines)
            bytes += line + "\r\n";
        const std::string text = joinLines(splitLines(bytes));
        const auto expected = countByNumbers(text, slotCountOf(text));
        ListWalk walk(bytes);
        std::size_t i = 0;
        for (; const auto line = walk.next(); ++i) {
            ASSERT_LT(i, expected.size()) << bytes;
            EXPECT_EQ(line->number, i + 1) << bytes;
            // A slot the line lacks holds nothing: the numbers that reach it find it empty.
            auto reaching = expected[i];
            for (auto k = static_cast<std::size_t>(line->slotsHad); k < reaching.size(); ++k)
                reaching[k] = 0;
            for (std::size_t k = 0; k < reaching.size(); ++k)
                EXPECT_EQ(line->numbers(k), reaching[k]) << bytes << "line " << i << " slot " << k;
        }
        EXPECT_EQ(i, expected.size()) << bytes;
        EXPECT_EQ(walk.slotCount(), slotCountOf(text)) << bytes;
    }
}

// An NFS share that keeps flock on each machine, told from /proc/self/mountinfo by the device of
// the list; every other mount shares its locks, or is no share.
TEST(MountLocks, AnNfsShareThatKeepsItsLocksOnEachMachineIsNamed)
{
    const std::string mountinfo =
        "21 27 0:20 / /proc rw,relatime - proc proc rw\n"
        "30 27 0:41 / /home rw,relatime shared:5 - nfs4 srv:/home rw,vers=4.2,local_lock=none\n"
        "31 27 0:42 / /srv/classe rw,relatime - nfs4 srv:/c rw,vers=4.0,local_lock=flock,addr=1\n"
        "32 27 0:43 / /mnt/v3 rw - nfs srv:/v3 rw,vers=3,nolock,local_lock=all\n"
        "33 27 0:44 / /mnt/all rw - nfs4 srv:/a rw,local_lock=all\n"
        "34 27 0:45 / /mnt/posix rw - nfs4 srv:/p rw,local_lock=posix\n"
        "35 27 8:1 / /mnt/avec\\040espace rw - ext4 /dev/sda1 rw,nolock\n"
        "36 27 0:46 / /mnt/nfs\\040partage rw - nfs srv:/e rw,nolock\n";
    const struct {
        unsigned major, minor;
        const char* point;
        const char* option;
    } rows[] = {
        {0, 20, nullptr, nullptr},
        {0, 41, nullptr, nullptr},
        {0, 42, "/srv/classe", "local_lock=flock"},
        {0, 43, "/mnt/v3", "nolock"},
        {0, 44, "/mnt/all", "local_lock=all"},
        {0, 45, nullptr, nullptr},
        {8, 1, nullptr, nullptr},
        {0, 46, "/mnt/nfs partage", "nolock"},
        {0, 99, nullptr, nullptr},
    };
    for (const auto& row : rows) {
        const auto found = localLocksOf(mountinfo, ::makedev(row.major, row.minor));
        const std::string device = std::to_string(row.major) + ":" + std::to_string(row.minor);
        if (row.point == nullptr) {
            EXPECT_FALSE(found) << device;
            continue;
        }
        ASSERT_TRUE(found) << device;
        EXPECT_EQ(found->mountPoint, row.point) << device;
        EXPECT_EQ(found->option, row.option) << device;
    }

    // The list's own mount, as the system lists it.
    testing::TempDir dir;
    const auto list = dir / "dico.txt";
    testing::writeFile(list, " 10,A,\r\n");
    struct stat info {};
    ASSERT_EQ(::stat(list.c_str(), &info), 0);
    const auto mounts = dir / "mountinfo";
    testing::writeFile(mounts, "40 27 " + std::to_string(::major(info.st_dev)) + ":" +
                                   std::to_string(::minor(info.st_dev)) +
                                   " / /ecole rw - nfs4 srv:/e rw,local_lock=flock\n");
    Dictionary dictionary(list);
    EXPECT_FALSE(dictionary.localLocks()) << "this machine's own mounts";
    SystemCalls calls;
    calls.openat = [real = calls.openat, mounts](int dirFd, const char* name, int flags,
                                                 mode_t mode) {
        const std::string path = name == std::string("/proc/self/mountinfo") ? mounts : name;
        return real(dirFd, path.c_str(), flags, mode);
    };
    dictionary.setSystemCalls(calls);
    const auto found = dictionary.localLocks();
    ASSERT_TRUE(found);
    EXPECT_EQ(found->mountPoint, "/ecole");
}

} // namespace
} // namespace zorva
