// What a screen reader is told about the main window, and what the screen can show of a text.
#include "ui/accessible_text.h"
#include "ui/visible_text.h"

#include <gtest/gtest.h>

namespace zorva {
namespace {

TEST(AccessibleText, LettersMaskCountsAndTheWordBox)
{
    struct Case {
        std::string spoken;
        std::string expected;
    };
    const std::vector<Case> cases{
        {spokenLetter(0), "Lettre A"},
        {spokenLetter(25), "Lettre Z"},
        {spokenMask(" Z _ _ V A"), "Z, blanc, blanc, V, A"},
        {spokenMask(" _"), "blanc"},
        {spokenMask(""), "aucun mot"},
        // French counts 0 and 1 in the singular.
        {spokenErrors(0), "0 erreur sur 10"},
        {spokenErrors(1), "1 erreur sur 10"},
        {spokenErrors(2), "2 erreurs sur 10"},
        {spokenGallows(10), "Potence : 10 erreurs sur 10"},
        {spokenUsedLetters(""), "Aucune lettre proposée."},
        {spokenUsedLetters("E"), "Lettre proposée : E."},
        {spokenUsedLetters("APZ"), "Lettres proposées : A, P, Z."},
        {spokenWordBox("Ajout"), "Mot à ajouter"},
        {spokenWordBox("Suppression"), "Mot à supprimer"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.spoken, c.expected);
}

TEST(AccessibleText, TheBoardLeadsWithTheNewsOfTheLastMove)
{
    struct Case {
        const char* name;
        BoardFacts facts;
        Happening happening;
        char letter;
        std::string news;
        std::string newsThenState;
    };
    const std::string sixBlanks = "Mot : blanc, blanc, blanc, blanc, blanc, blanc.";
    const std::string before = "Aucune partie en cours. Pour jouer, choisissez Mot dans le menu "
                               "(Alt+M).";
    const std::vector<Case> cases{
        {"no game yet", {false, "", 0, 0, ""}, Happening::Nothing, 'A', "", before},
        {"new game",
         {true, " _ _ _ _ _ _", 6, 0, ""},
         Happening::NewGame,
         'A',
         "Nouveau mot de 6 lettres. " + sixBlanks,
         "Nouveau mot de 6 lettres. " + sixBlanks + " 0 erreur sur 10. Aucune lettre proposée."},
        {"one letter",
         {true, " _", 1, 0, ""},
         Happening::NewGame,
         'A',
         "Nouveau mot de 1 lettre. Mot : blanc.",
         "Nouveau mot de 1 lettre. Mot : blanc. 0 erreur sur 10. Aucune lettre proposée."},
        {"hit",
         {true, " _ E _ _ _ E", 6, 0, "E"},
         Happening::Hit,
         'E',
         "E : oui. Mot : blanc, E, blanc, blanc, blanc, E.",
         "E : oui. Mot : blanc, E, blanc, blanc, blanc, E. 0 erreur sur 10. Lettre "
         "proposée : E."},
        {"miss",
         {true, " P _ _ _ _ _", 6, 1, "AP"},
         Happening::Miss,
         'A',
         "A : non. 1 erreur sur 10.",
         "A : non. 1 erreur sur 10. Mot : P, blanc, blanc, blanc, blanc, blanc. Lettres "
         "proposées : A, P."},
        {"already used",
         {true, " P _ _ _ _ _", 6, 2, "APZ"},
         Happening::AlreadyUsed,
         'P',
         "P : déjà proposée.",
         "P : déjà proposée. Mot : P, blanc, blanc, blanc, blanc, "
         "blanc. 2 erreurs sur 10. Lettres proposées : A, P, Z."},
        {"nothing new in a game",
         {true, " P _", 2, 2, "APZ"},
         Happening::Nothing,
         'A',
         "",
         "Mot : P, blanc. 2 erreurs sur 10. Lettres proposées : A, P, Z."},
        // After the end the board still shows the last mask and gallows; no letter is used.
        {"after a game",
         {false, " J U _ N", 4, 10, ""},
         Happening::Miss,
         'K',
         "",
         "Partie terminée. Mot : J, U, blanc, N. 10 erreurs sur 10. Pour jouer, "
         "choisissez Mot dans le menu (Alt+M)."},
    };
    for (const Case& c : cases) {
        const SpokenBoard spoken = spokenBoard(c.facts, c.happening, c.letter);
        EXPECT_EQ(spoken.news, c.news) << c.name;
        EXPECT_EQ(spoken.newsThenState, c.newsThenState) << c.name;
    }
    // The state alone, as where-am-I would read it with an announcement of its own.
    EXPECT_EQ(spokenBoard({true, " P _", 2, 2, "APZ"}, Happening::Miss, 'Z').state,
              "Mot : P, blanc. 2 erreurs sur 10. Lettres proposées : A, P, Z.");
    // A mask too long to be read whole is read by its ends.
    std::string longMask = " Q";
    for (int i = 0; i < 100; ++i)
        longMask += " _";
    longMask += " Z";
    std::string spokenLong =
        spokenBoard({true, longMask, 102, 0, ""}, Happening::Nothing, 'A').state;
    EXPECT_LT(spokenLong.size(), 600u);
    EXPECT_TRUE(spokenLong.starts_with("Mot : Q, blanc,")) << spokenLong;
}

TEST(VisibleText, KeepsTheEndsOfLongTextWholeCharacters)
{
    struct Case {
        std::string text;
        std::size_t keep;
        std::string kept;
    };
    const std::vector<Case> cases{
        {"", 3, ""},
        {"ABCDEFG", 3, "ABCDEFG"},  // 2 * 3 + 1 characters: nothing gained by cutting
        {"ABCDEFGH", 3, "ABC…FGH"}, // one more: the middle goes
        {"ÉCOLEÀÉTÉ", 2, "ÉC…TÉ"},  // characters, not bytes
        {"É", 0, "É"},
        {"AÉB", 0, "…"},
        {std::string(1'000'000, 'U'), 4, "UUUU…UUUU"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(keepEnds(c.text, c.keep), c.kept) << c.text.substr(0, 20) << " " << c.keep;
}

} // namespace
} // namespace zorva
