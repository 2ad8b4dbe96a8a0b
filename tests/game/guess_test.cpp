// Playing letters: hits, misses, and how a game ends.
#include "game/guess.h"
#include "support.h"

namespace zorva {
namespace {

using testing::FakeDisplay;
using testing::Message;

int indexOf(char letter)
{
    return letter - 'A';
}

class Guess : public ::testing::Test {
protected:
    // A game in progress with this word, as a new game leaves it.
    void start(std::string word, std::size_t length)
    {
        game.secretWord = std::move(word);
        game.wordLength = length;
        game.maskedWord.clear();
        for (std::size_t i = 0; i < length; ++i)
            game.maskedWord += " _";
        display.word = game.secretWord;
        display.mask = game.maskedWord;
        display.newGameEnabled = false;
    }
    void guess(std::string_view letters)
    {
        for (const char c : letters)
            guessLetter(game, indexOf(c), display);
    }
    bool allAvailable() const
    {
        return std::all_of(display.available.begin(), display.available.end(),
                           [](bool on) { return on; });
    }

    GameState game;
    FakeDisplay display;
};

TEST_F(Guess, ABAIsWonInTwoGuesses)
{
    start("ABA", 3);
    guess("A");
    EXPECT_EQ(display.mask, " A _ A");
    EXPECT_EQ(game.foundCount, 2u);
    EXPECT_FALSE(display.isLetterAvailable(indexOf('A')));
    guess("B");
    // The mask was complete before the box came up.
    EXPECT_EQ(display.masksAtMessages, std::vector<std::string>{" A B A"});
    EXPECT_EQ(display.messages,
              (std::vector<Message>{
                  {"LE JEU DU ZORVA", "Mot : ABA\n\n    BRAVO !\n", MessageIcon::Information}}));
    EXPECT_EQ(display.beeps, 2);
    // Reset: no game, letters back, new game possible; the mask stays.
    EXPECT_EQ(display.word, "");
    EXPECT_TRUE(allAvailable());
    EXPECT_TRUE(display.newGameEnabled);
    EXPECT_EQ(game.foundCount, 0u);
    EXPECT_EQ(display.mask, " A B A");
}

TEST_F(Guess, NineMissesDrawTheGallowsAndTheTenthLoses)
{
    start("ZORVA", 5);
    guess("BCDEFGHIJ");
    EXPECT_EQ(game.missCount, 9);
    for (int k = 0; k < kStrokeCount; ++k)
        EXPECT_EQ(display.strokes.at(std::size_t(k)), kDrawn) << k;
    EXPECT_EQ(display.head, kErased);
    EXPECT_TRUE(display.messages.empty());

    guess("K");
    EXPECT_EQ(display.head, kLostHead);
    EXPECT_EQ(display.messages,
              (std::vector<Message>{
                  {"LE JEU DU ZORVA", "Mot : ZORVA\n\n    PERDU !\n", MessageIcon::Critical}}));
    EXPECT_EQ(game.missCount, 0);
    EXPECT_TRUE(allAvailable());
    EXPECT_TRUE(display.newGameEnabled);
    EXPECT_EQ(display.word, "");
    // The picture of the lost game stays until the next game.
    EXPECT_EQ(display.strokes.back(), kDrawn);
}

TEST_F(Guess, MissesAndHitsInterleaved)
{
    start("LAPIN", 5);
    guess("EA");
    EXPECT_EQ(display.strokes[0], kDrawn);
    EXPECT_EQ(display.strokes[1], kErased);
    EXPECT_EQ(display.mask, " _ A _ _ _");
    EXPECT_FALSE(display.isLetterAvailable(indexOf('E')));
    EXPECT_EQ(game.missCount, 1);
    EXPECT_EQ(game.foundCount, 1u);
}

TEST_F(Guess, NoGameInProgressOnlyShowsTheHint)
{
    guess("E");
    EXPECT_EQ(display.messages,
              (std::vector<Message>{{"PAS SI VITE...", "Cliquez sur MOT du menu \npour jouer.\n",
                                     MessageIcon::Information}}));
    EXPECT_EQ(display.beeps, 0);
    EXPECT_TRUE(allAvailable());
}

TEST_F(Guess, AGuessAfterTheEndOfAGameIsNoGuess)
{
    // Won (by A, B) and lost (by ten misses): the game keeps its word, but the next letter
    // only brings the hint, without a beep, and stays available.
    for (const std::string_view letters : {"AB", "CDEFGHIJKL"}) {
        SCOPED_TRACE(letters);
        display = FakeDisplay();
        start("ABA", 3);
        guess(letters);
        ASSERT_EQ(display.messages.size(), 1u);
        ASSERT_EQ(display.messages[0].title, "LE JEU DU ZORVA");
        const int beeps = display.beeps;
        const std::string mask = display.mask;
        const auto strokes = display.strokes;
        const Colour head = display.head;

        guess("A");
        EXPECT_EQ(display.messages.back(),
                  (Message{"PAS SI VITE...", "Cliquez sur MOT du menu \npour jouer.\n",
                           MessageIcon::Information}));
        EXPECT_EQ(display.messages.size(), 2u);
        EXPECT_EQ(display.beeps, beeps);
        EXPECT_TRUE(allAvailable());
        EXPECT_EQ(display.mask, mask);
        EXPECT_EQ(display.strokes, strokes);
        EXPECT_EQ(display.head, head);
        EXPECT_EQ(game.missCount, 0);
        EXPECT_EQ(game.foundCount, 0u);
        EXPECT_TRUE(display.newGameEnabled);
        EXPECT_EQ(display.word, "");
    }
}

TEST_F(Guess, AWordThatCannotBeCompletedEndsWhenNoLetterIsLeft)
{
    // Seventeen capitals and a lower-case letter: after every letter is tried, only nine
    // strokes are drawn, and the game ends as lost instead of staying stuck.
    start("ABCDEFGHIJKLMNOPQx", 18);
    guess("ABCDEFGHIJKLMNOPQRSTUVWXY");
    EXPECT_TRUE(display.messages.empty());
    guess("Z");
    EXPECT_EQ(display.head, kLostHead);
    EXPECT_EQ(display.messages.size(), 1u);
    EXPECT_EQ(display.messages[0].text, "Mot : ABCDEFGHIJKLMNOPQx\n\n    PERDU !\n");
    EXPECT_TRUE(display.newGameEnabled);
    EXPECT_TRUE(allAvailable());
}

} // namespace
} // namespace zorva
