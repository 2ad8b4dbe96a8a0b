// Drawing a word: which slot a number reaches, and what follows a blank slot.
#include "game/new_game.h"
#include "support.h"

#include <map>

namespace zorva {
namespace {

using testing::crlf;
using testing::FakeDisplay;
using testing::Message;
using testing::ScriptedRandom;
using testing::SeededRandom;
using testing::TempDir;
using testing::writeFile;

// A block line whose slot k holds "L<line>S<k>", or is empty where blank says so.
std::string blockLine(int line, std::vector<int> blank = {})
{
    std::string text = markerText(10 * line) + ",";
    for (int k = 1; k <= kSlotsPerLine; ++k) {
        if (std::find(blank.begin(), blank.end(), k) == blank.end())
            text += "L" + std::to_string(line) + "S" + std::to_string(k);
        text += ",";
    }
    return text;
}

class NewGame : public ::testing::Test {
protected:
    void write(const std::string& bytes) { writeFile(m_dir / "dico.txt", bytes); }

    NewGameOutcome play(RandomSource& random) { return newGame(game, display, dictionary, random); }

    TempDir m_dir;
    Dictionary dictionary{m_dir / "dico.txt"};
    GameState game;
    FakeDisplay display;
};

TEST(AddressOf, TheLastDigitPicksTheSlotAndTheRestTheLine)
{
    const std::vector<std::tuple<std::int64_t, std::string, int>> cases{
        {11, " 10", 1}, {19, " 10", 9},  {10, " 10", 10},  {14, " 10", 4},
        {27, " 20", 7}, {20, " 20", 10}, {105, " 100", 5}, {100, " 100", 10}};
    for (const auto& [number, marker, slot] : cases) {
        const SlotAddress address = addressOf(number);
        EXPECT_EQ(address.wantedMarker, marker) << number;
        EXPECT_EQ(address.slot, slot) << number;
    }
}

TEST_F(NewGame, EachDrawReachesItsOwnSlot)
{
    write(crlf({blockLine(1), blockLine(2), blockLine(3)}));
    ASSERT_EQ(dictionary.slotCount(), 30);
    // The draw is 10 + a number below the slot count.
    const std::vector<std::pair<std::uint64_t, std::string>> cases{
        {17, "L2S7"}, {10, "L2S10"}, {0, "L1S10"}, {1, "L1S1"}, {20, "L3S10"}, {29, "L3S9"}};
    for (const auto& [value, word] : cases) {
        ScriptedRandom random{value};
        ASSERT_EQ(play(random), NewGameOutcome::Started);
        EXPECT_EQ(game.secretWord, word) << value;
        EXPECT_EQ(random.bounds, std::vector<std::uint64_t>{30});
    }
}

TEST_F(NewGame, TheLineADrawReachesWhateverSurroundsIt)
{
    // Value drawn below the slot count, word expected; the slot count is the file's.
    struct Case {
        const char* name;
        std::string bytes;
        std::int32_t slotCount;
        std::vector<std::pair<std::uint64_t, std::string>> draws;
    };
    const std::string two = crlf({blockLine(1), blockLine(2)});
    const std::vector<Case> cases{
        // the last line has no line end: its last slot is read whole
        {"no_final_line_end", two.substr(0, two.size() - 2), 20, {{16, "L2S6"}, {10, "L2S10"}}},
        // a byte-order mark before the first line: its marker is still " 10"
        {"byte_order_mark", "\xEF\xBB\xBF" + two, 20, {{3, "L1S3"}, {0, "L1S10"}}},
        // lines without a marker after the last marked one: the last marked line is the last
        {"trailing_lines", two + crlf({"", "texte", "  "}), 20, {{15, "L2S5"}, {10, "L2S10"}}},
        // each line end alone: a marker is found after a lone CR as after an LF
        {"cr_line_ends",
         blockLine(1) + "\r" + blockLine(2) + "\r" + blockLine(3) + "\r",
         30,
         {{15, "L2S5"}, {3, "L1S3"}, {29, "L3S9"}}},
        {"lf_line_ends",
         blockLine(1) + "\n" + blockLine(2) + "\n" + blockLine(3) + "\n",
         30,
         {{15, "L2S5"}, {3, "L1S3"}, {29, "L3S9"}}},
        {"missing_marker_then_trailing_lines",
         crlf({blockLine(1), blockLine(3), "", "20,X,X,X,X,X,X,X,X,X,X,"}),
         30,
         {{15, "L3S5"}, {23, "L3S3"}}},
    };
    for (const auto& c : cases) {
        write(c.bytes);
        ASSERT_EQ(dictionary.slotCount(), c.slotCount) << c.name;
        for (const auto& [value, word] : c.draws) {
            ScriptedRandom random{value};
            ASSERT_EQ(play(random), NewGameOutcome::Started) << c.name;
            EXPECT_EQ(game.secretWord, word) << c.name << " " << value;
        }
    }
}

TEST_F(NewGame, SetsUpTheGameInProgress)
{
    write(crlf({" 10,CHEVAL,,,,,,,,,,"}));
    display.strokes.fill(kDrawn);
    display.head = kLostHead;
    display.mask = " A _";
    ScriptedRandom random{1};
    ASSERT_EQ(play(random), NewGameOutcome::Started);
    EXPECT_EQ(game.secretWord, "CHEVAL");
    EXPECT_EQ(game.wordLength, 6u);
    EXPECT_EQ(display.word, "CHEVAL");
    EXPECT_EQ(display.mask, " _ _ _ _ _ _");
    EXPECT_EQ(game.maskedWord, display.mask);
    EXPECT_FALSE(display.newGameEnabled);
    for (const Colour stroke : display.strokes)
        EXPECT_EQ(stroke, kErased);
    EXPECT_EQ(display.head, kErased);
    EXPECT_TRUE(display.messages.empty());
}

TEST_F(NewGame, MarkersMustMatchExactlyAndTheFirstMatchWins)
{
    // "20" without its space is not " 20"; a number whose marker no line carries reaches the
    // last line; of two lines " 10", the first is used.
    write(crlf(
        {" 10,FIRST,,,,,,,,,,", " 10,SECOND,,,,,,,,,,", "20,,,X,,,,,,,,", " 40,,,LAST,,,,,,,,"}));
    ScriptedRandom first{1};
    ASSERT_EQ(play(first), NewGameOutcome::Started);
    EXPECT_EQ(game.secretWord, "FIRST");
    ScriptedRandom missing{13}; // 23: " 20" is not found, slot 3 of the last line
    ASSERT_EQ(play(missing), NewGameOutcome::Started);
    EXPECT_EQ(game.secretWord, "LAST");
}

TEST_F(NewGame, SlotsAreTakenWholeAndCountedInCharacters)
{
    write(crlf({" 10, AB ,\xC3\x89T\xC3\x89,,,,,,,,,"}));
    ScriptedRandom spaced{1};
    ASSERT_EQ(play(spaced), NewGameOutcome::Started);
    EXPECT_EQ(game.secretWord, " AB ");
    EXPECT_EQ(display.mask, " _ _ _ _");
    ScriptedRandom accented{2};
    ASSERT_EQ(play(accented), NewGameOutcome::Started);
    EXPECT_EQ(game.wordLength, 3u);
    EXPECT_EQ(display.mask, " _ _ _");
}

TEST_F(NewGame, ABlankSlotLeadsToAFilledOne)
{
    // One word left among many blank and space-only slots.
    std::string bytes;
    for (int line = 1; line <= 2000; ++line)
        bytes +=
            markerText(10 * line) + (line == 1234 ? ",,,,,,,LOUP,,,,\r\n" : ",,  ,,,,,,,,,\r\n");
    write(bytes);
    ScriptedRandom random{5, 0};
    ASSERT_EQ(play(random), NewGameOutcome::Started);
    EXPECT_EQ(game.secretWord, "LOUP");
}

TEST_F(NewGame, TheWordIsUniformAmongFilledSlots)
{
    // Three words, in slot 10 of the first line, the middle of the second and slot 1 of the
    // last line: each must come about a third of the time, whatever lies around them.
    write(crlf({" 10,,,,,,,,,,UN,", " 20,,,,,DEUX,,,,,,", " 30,TROIS,,,,,,,,,,"}));
    SeededRandom random(20261211);
    std::map<std::string, int> counts;
    constexpr int kGames = 30000;
    for (int i = 0; i < kGames; ++i) {
        ASSERT_EQ(play(random), NewGameOutcome::Started);
        ++counts[game.secretWord];
    }
    ASSERT_EQ(counts.size(), 3u);
    for (const auto& [word, count] : counts)
        EXPECT_NEAR(count, kGames / 3, kGames / 3 * 0.05) << word;
}

TEST_F(NewGame, NoFilledSlotIsReportedAndNoGameStarts)
{
    const Message none{"LE JEU DU ZORVA", "Le dictionnaire ne contient aucun mot.\n",
                       MessageIcon::Critical};
    for (const std::string& bytes :
         {crlf({" 10,,,,,,,,,,,", " 20,, ,,,,,,,,,"}), std::string(), crlf({"pas de marqueur"})}) {
        write(bytes);
        display.messages.clear();
        ScriptedRandom random{3, 1, 4};
        EXPECT_EQ(play(random), NewGameOutcome::NoWord);
        EXPECT_EQ(display.messages, std::vector<Message>{none});
        EXPECT_TRUE(display.newGameEnabled);
        EXPECT_EQ(display.word, "");
    }
}

TEST_F(NewGame, AMissingFileIsReportedAndNoGameStarts)
{
    ScriptedRandom random{3};
    EXPECT_EQ(play(random), NewGameOutcome::Unreadable);
    EXPECT_EQ(display.messages,
              (std::vector<Message>{
                  {"LE JEU DU ZORVA",
                   "Impossible de lire le dictionnaire, car le fichier n'existe pas :\n" +
                       dictionary.location().read.string() + "\n",
                   MessageIcon::Critical}}));
    EXPECT_TRUE(display.newGameEnabled);
    EXPECT_EQ(display.word, "");
}

} // namespace
} // namespace zorva
