// What a screen reader is told about the main window, and what the screen can show of a text.
#include "ui/accessible_text.h"
#include "ui/visible_text.h"

#include <gtest/gtest.h>

namespace zorva {
namespace {

TEST(AccessibleText, LettersMaskAndGallows)
{
    EXPECT_EQ(spokenLetter(0, true), "Lettre A, disponible");
    EXPECT_EQ(spokenLetter(25, false), "Lettre Z, d\xC3\xA9j\xC3\xA0 propos\xC3\xA9"
                                       "e");
    EXPECT_EQ(spokenMask(" Z _ _ V A"), "Z, blanc, blanc, V, A");
    EXPECT_EQ(spokenMask(""), "aucun mot");
    EXPECT_EQ(spokenGallows(0), "Potence : 0 erreur sur 10");
    EXPECT_EQ(spokenGallows(10), "Potence : 10 erreurs sur 10");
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
