// Hand-edited and damaged word lists: every one has a defined outcome for drawing a word,
// guessing a letter, adding and deleting.
#include "game/guess.h"
#include "game/new_game.h"
#include "support.h"
#include "wordlist/add_word.h"
#include "wordlist/delete_word.h"

#include <random>

namespace zorva {
namespace {

using testing::crlf;
using testing::FakeDisplay;
using testing::filesIn;
using testing::readFile;
using testing::SeededRandom;
using testing::TempDir;
using testing::writeFile;

// One row per damaged list: the bytes written to disk, the slot count expected once they are read
// (-1 means unchecked), and the outcome every draw must give.
struct BadFile {
    const char* name;
    std::string bytes;
    std::int32_t slotCount;
    NewGameOutcome draw;
};

// gtest prints a parameter with this hook, so failures show the row name instead of up to a
// megabyte of bytes.
void PrintTo(const BadFile& file, std::ostream* out)
{
    *out << file.name;
}

// A fixed seed gives the same bytes on every run, so a failing binary row can be reproduced.
std::string randomBytes(std::size_t size, unsigned seed)
{
    std::mt19937 engine(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes)
        c = static_cast<char>(engine());
    return bytes;
}

std::string bigFile(std::size_t bytes)
{
    std::string text;
    // Lines are appended until the size reaches the target, so the text can run past it by one
    // line; one line stays under 100 bytes here.
    text.reserve(bytes + 100);
    // Each line has eleven commas and ten words, so it is full, and the number after LION keeps
    // the last word different on each line.
    for (int line = 1; text.size() < bytes; ++line)
        text += " " + std::to_string(10 * line) + ",CHAT,CHIEN,LAPIN,SOURIS,CHEVAL,VACHE,POULE," +
                "CANARD,TIGRE,LION" + std::to_string(line) + ",\r\n";
    return text;
}

const std::vector<BadFile>& badFiles()
{
    // Kept static so the 100 kB and 1 MB rows are built once, and ValuesIn gets a reference that
    // stays valid.
    static const std::vector<BadFile> files{
        {"empty", "", 0, NewGameOutcome::NoWord},
        {"crlf_only", "\r\n\r\n\r\n", 0, NewGameOutcome::NoWord},
        {"byte_order_mark", "\xEF\xBB\xBF 10,CHAT,,,,,,,,,,\r\n", 10, NewGameOutcome::Started},
        {"nul_bytes", std::string(" 10,CH\0T,,,,,,,,,,\r\n", 20), 10, NewGameOutcome::Started},
        {"random_binary", randomBytes(100000, 7), -1, NewGameOutcome::NoWord},
        {"one_line_of_1_mb", " 10," + std::string(1 << 20, 'A') + ",,,,,,,,,,\r\n", 10,
         NewGameOutcome::Started},
        {"lower_case_and_accents", crlf({" 10,chat,\xC3\xA9l\xC3\xA9phant,,,,,,,,,"}), 10,
         NewGameOutcome::Started},
        {"slots_of_spaces", crlf({" 10,  ,   , ,,,,,,,,"}), 10, NewGameOutcome::NoWord},
        // Only the first line of a marker is ever reached.
        {"duplicate_markers", crlf({" 10,,,,,,,,,,,", " 10,CHAT,,,,,,,,,,"}), 10,
         NewGameOutcome::NoWord},
        // A marker starts with a space: a file without one has no slot a draw reaches.
        {"markers_without_space", crlf({"10,CHAT,,,,,,,,,,", "20,CHIEN,,,,,,,,,,"}), 0,
         NewGameOutcome::NoWord},
        {"markers_with_leading_zeros", crlf({" 010,CHAT,,,,,,,,,,", " 020,,,,,,,,,,,"}), 20,
         NewGameOutcome::NoWord},
        {"few_commas", crlf({" 10,CHAT,CHIEN", " 20,OURS"}), 20, NewGameOutcome::Started},
        {"many_commas", crlf({" 10,,,,,,,,,,,,,,,,CHAT,"}), 10, NewGameOutcome::NoWord},
        // Lines without a marker after the last marked one are skipped.
        {"last_line_not_a_block", crlf({" 10,CHAT,,,,,,,,,,", "bonjour"}), 10,
         NewGameOutcome::Started},
        {"ends_with_blank_lines", crlf({" 10,CHAT,,,,,,,,,,", "", "   ", ""}), 10,
         NewGameOutcome::Started},
        {"huge_marker", crlf({" 10,CHAT,,,,,,,,,,", " 99999999999999,,,,,,,,,,,"}), INT32_MAX,
         NewGameOutcome::Started},
    };
    return files;
}

class BadFiles : public ::testing::TestWithParam<BadFile> {
protected:
    std::filesystem::path file() const { return m_dir / "dico.txt"; }
    TempDir m_dir;
};

TEST_P(BadFiles, EveryOperationEndsCleanly)
{
    const BadFile& bad = GetParam();
    writeFile(file(), bad.bytes);
    Dictionary dictionary(file());
    const std::int32_t slotCount = dictionary.slotCount();
    // Rows whose count is -1, like random_binary, only have to load without failing.
    if (bad.slotCount >= 0) {
        EXPECT_EQ(slotCount, bad.slotCount);
    }

    FakeDisplay display;
    GameState game;
    // Five seeds: the row's outcome must not depend on which slot the draw picks.
    for (unsigned seed = 0; seed < 5; ++seed) {
        SeededRandom random(seed);
        const NewGameOutcome outcome = newGame(game, display, dictionary, random);
        EXPECT_EQ(outcome, bad.draw);
        if (outcome == NewGameOutcome::Started) {
            EXPECT_FALSE(isBlank(game.secretWord));
            // A drawn word must come from the file's bytes, so a word never has to appear from
            // nothing.
            EXPECT_NE(bad.bytes.find(game.secretWord), std::string::npos);
            EXPECT_FALSE(display.newGameEnabled);
            // The guess runs on each drawn word, so a damaged word must not break it either.
            guessLetter(game, 0, display);
            // Back to no game for the next draw.
            display.word.clear();
            display.newGameEnabled = true;
            display.available.fill(true);
        } else {
            EXPECT_TRUE(display.newGameEnabled);
            EXPECT_EQ(display.word, "");
        }
    }

    // Adding then deleting a word gives the lines back, written the program's way.
    display.answer = "ZORVAX";
    EXPECT_EQ(addWord(dictionary, display), CommandOutcome::Changed);
    const std::string added = readFile(file());
    // The commas on both sides check that ZORVAX was written as a whole slot, not glued to a
    // neighbour.
    EXPECT_NE(added.find(",ZORVAX,"), std::string::npos);
    EXPECT_EQ(deleteWord(dictionary, display), CommandOutcome::Changed);
    EXPECT_EQ(readFile(file()).find("ZORVAX"), std::string::npos);
    // The add and the delete must leave no temporary or backup file in the folder.
    EXPECT_EQ(filesIn(m_dir.path()), std::vector<std::string>{"dico.txt"});
}

INSTANTIATE_TEST_SUITE_P(Contents, BadFiles, ::testing::ValuesIn(badFiles()),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(BadFiles, AFiftyMegabyteListIsDrawnFromAndChanged)
{
    TempDir dir;
    // 50 MiB is about 670,000 lines of roughly 78 bytes with markers in steps of 10, so the last
    // marker is near 6.7 million. As in the rows above, the count follows the last marker.
    writeFile(dir / "dico.txt", bigFile(50u << 20));
    Dictionary dictionary(dir / "dico.txt");
    const std::int32_t slotCount = dictionary.slotCount();
    EXPECT_GT(slotCount, 5'000'000);
    FakeDisplay display;
    GameState game;
    SeededRandom random(1);
    EXPECT_EQ(newGame(game, display, dictionary, random), NewGameOutcome::Started);
    display.answer = "ZORVAX";
    EXPECT_EQ(addWord(dictionary, display), CommandOutcome::Changed);
    // Every line is full, so the word needs a new block line, and the count grows by one block of
    // 10.
    EXPECT_EQ(dictionary.slotCount(), slotCount + 10);
}

TEST(BadFiles, AFileReplacedBetweenTwoOperationsIsReadAfresh)
{
    TempDir dir;
    writeFile(dir / "dico.txt", crlf({" 10,CHAT,,,,,,,,,,"}));
    Dictionary dictionary(dir / "dico.txt");
    FakeDisplay display;
    display.answer = "LOUP";
    EXPECT_EQ(addWord(dictionary, display), CommandOutcome::Changed);
    writeFile(dir / "other", crlf({" 10,OURS,,,,,,,,,,", " 20,,,,,,,,,,,"}));
    // The rename swaps in a different file under the same name, so a copy cached from the first
    // add would now be stale.
    std::filesystem::rename(dir / "other", dir / "dico.txt");
    EXPECT_EQ(dictionary.slotCount(), 20);
    EXPECT_EQ(addWord(dictionary, display), CommandOutcome::Changed);
    // The first LOUP went into the replaced file. This second add must read OURS's list and fill
    // its first empty slot.
    EXPECT_EQ(readFile(dir / "dico.txt"), crlf({" 10,OURS,LOUP,,,,,,,,,", " 20,,,,,,,,,,,"}));
}

} // namespace
} // namespace zorva
