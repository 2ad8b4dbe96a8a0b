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

TEST(AccessibleText, TheBoardsNameAsWhereAmIReadsItAndBrailleShowsIt)
{
    struct Case {
        const char* name;
        BoardFacts facts;
        std::string board;
    };
    // What changes at each move comes first: the 40 cells of a braille display show the errors
    // and the start of the word.
    const std::vector<Case> cases{
        {"no game yet",
         {false, "", 0, 0, ""},
         "Aucune partie en cours. Pour jouer, choisissez Mot dans le menu (Alt+M). LE JEU DU "
         "ZORVA"},
        {"a new game",
         {true, " _ _ _", 3, 0, ""},
         "0 erreur sur 10. Mot : blanc, blanc, blanc. Aucune lettre proposée. LE JEU DU ZORVA"},
        {"in a game",
         {true, " P _ _ _ _ _", 6, 2, "APZ"},
         "2 erreurs sur 10. Mot : P, blanc, blanc, blanc, blanc, blanc. Lettres proposées : A, "
         "P, Z. LE JEU DU ZORVA"},
        // After the end the board still shows the last mask and gallows; no letter is used.
        {"after a game",
         {false, " J U _ N", 4, 10, ""},
         "Partie terminée. 10 erreurs sur 10. Mot : J, U, blanc, N. Pour jouer, choisissez Mot "
         "dans le menu (Alt+M). LE JEU DU ZORVA"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(spokenBoard(c.facts), c.board) << c.name;
        EXPECT_EQ(spokenBoard(c.facts), spokenState(c.facts) + " LE JEU DU ZORVA") << c.name;
    }

    // The longest word the dialog lets in, twice over, is read whole.
    std::string thirty;
    for (int i = 0; i < 30; ++i)
        thirty += " W";
    EXPECT_EQ(spokenState({true, thirty, 30, 0, "W"}).find("…"), std::string::npos);
    // A mask too long to be read whole is read by its ends.
    std::string longMask = " Q";
    for (int i = 0; i < 100; ++i)
        longMask += " _";
    longMask += " Z";
    const std::string spokenLong = spokenState({true, longMask, 102, 0, ""});
    EXPECT_LT(spokenLong.size(), 600u);
    EXPECT_TRUE(spokenLong.starts_with("0 erreur sur 10. Mot : Q, blanc,")) << spokenLong;
    EXPECT_NE(spokenLong.find("blanc, Z."), std::string::npos) << spokenLong;
}

TEST(AccessibleText, TheNewsOfEachMove)
{
    struct Case {
        const char* name;
        BoardFacts facts; // after the move
        Happening happening;
        char letter;
        std::string news;
    };
    const std::vector<Case> cases{
        {"new game",
         {true, " _ _ _ _ _ _", 6, 0, ""},
         Happening::NewGame,
         'A',
         "Nouveau mot de 6 lettres. Mot : blanc, blanc, blanc, blanc, blanc, blanc."},
        {"one letter",
         {true, " _", 1, 0, ""},
         Happening::NewGame,
         'A',
         "Nouveau mot de 1 lettre. Mot : blanc."},
        {"hit",
         {true, " _ E _ _ _ E", 6, 0, "E"},
         Happening::Hit,
         'E',
         "E : oui. Mot : blanc, E, blanc, blanc, blanc, E."},
        {"first miss",
         {true, " P _", 2, 1, "AP"},
         Happening::Miss,
         'A',
         "A : non. 1 erreur sur 10."},
        {"second miss",
         {true, " P _", 2, 2, "AZP"},
         Happening::Miss,
         'Z',
         "Z : non. 2 erreurs sur 10."},
        {"already used",
         {true, " P _", 2, 2, "APZ"},
         Happening::AlreadyUsed,
         'P',
         "P : déjà proposée."},
        {"nothing", {true, " P _", 2, 2, "APZ"}, Happening::Nothing, 'P', ""},
        {"no letter",
         {true, " P _", 2, 2, "APZ"},
         Happening::NoLetter,
         'A',
         "Tapez une lettre minuscule, de a à z."},
        {"Caps Lock",
         {false, "", 0, 0, ""},
         Happening::CapsLock,
         'A',
         "Verrouillage des majuscules activé : tapez les lettres en minuscules."},
        {"a game goes on",
         {true, " P _", 2, 2, "APZ"},
         Happening::GameGoesOn,
         'A',
         "Une partie est en cours."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(spokenNews(c.facts, c.happening, c.letter), c.news) << c.name;
}

TEST(AccessibleText, TheWordBoxAndTheListChanges)
{
    EXPECT_EQ(spokenErased("b", false), "Lettre effacée : B.");
    EXPECT_EQ(spokenErased("ab", false), "Lettres effacées : A, B.");
    EXPECT_EQ(spokenErased("", false), "Tapez une lettre minuscule, de a à z.");
    EXPECT_EQ(spokenErased("", true),
              "Verrouillage des majuscules activé : tapez les lettres en minuscules.");
    EXPECT_EQ(spokenErased("z", true), "Lettre effacée : Z. Verrouillage des majuscules activé : "
                                       "tapez les lettres en minuscules.");
    EXPECT_EQ(spokenListChange("LOUP", true), "LOUP ajouté.");
    EXPECT_EQ(spokenListChange("LOUP", false), "LOUP supprimé.");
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
        // A byte that is no UTF-8 is a character of its own at either end, as the mask counts it.
        {"\x80\xA9"
         "ABC\xC3\xA9\x80",
         2, "\x80\xA9…\xC3\xA9\x80"},
        {"\xE2\x82\xAC"
         "ABC\xE2\x82",
         1, "\xE2\x82\xAC…\x82"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(keepEnds(c.text, c.keep), c.kept) << c.text.substr(0, 20) << " " << c.keep;
}

} // namespace
} // namespace zorva
