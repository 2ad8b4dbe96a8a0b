// What a screen reader is told about the main window.
#include "ui/accessible_text.h"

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

} // namespace
} // namespace zorva
