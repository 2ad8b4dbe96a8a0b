// The word-entry dialog's model: the character filter, for typed keys and other text, and its
// result.
#include "support.h"
#include "ui/word_dialog.h"

namespace zorva {
namespace {

TEST(WordDialogFilter, OnlyLowerCaseLettersPassAndEnterConfirms)
{
    const std::vector<std::pair<char32_t, FilterAction>> cases{
        {U'a', FilterAction::Pass},         {U'z', FilterAction::Pass},
        {U'm', FilterAction::Pass},         {13, FilterAction::Confirm},
        {U'A', FilterAction::BeepAndErase}, {U'Z', FilterAction::BeepAndErase},
        {U'1', FilterAction::BeepAndErase}, {U' ', FilterAction::BeepAndErase},
        {8, FilterAction::BeepAndErase},    {27, FilterAction::BeepAndErase},
        {U'`', FilterAction::BeepAndErase}, {U'{', FilterAction::BeepAndErase},
        {U'é', FilterAction::BeepAndErase}, {U',', FilterAction::BeepAndErase},
        {10, FilterAction::BeepAndErase},
    };
    for (const auto& [c, action] : cases)
        EXPECT_EQ(WordDialogModel::filter(c), action) << static_cast<unsigned>(c);
}

TEST(WordDialogFilter, LettersThatCameWithoutAKeyMeetTheSameRuleButNeverConfirm)
{
    const std::vector<std::pair<char32_t, FilterAction>> cases{
        {U'a', FilterAction::Pass},
        {U'z', FilterAction::Pass},
        {U'A', FilterAction::BeepAndErase},
        {U'é', FilterAction::BeepAndErase},
        {U'\u00AD', FilterAction::BeepAndErase},
        {10, FilterAction::BeepAndErase},
        {13, FilterAction::BeepAndErase}, // a pasted line break is no Enter
    };
    for (const auto& [c, action] : cases)
        EXPECT_EQ(WordDialogModel::filterArriving(c), action) << static_cast<unsigned>(c);
}

TEST(WordDialogResult, ConfirmGivesCapitalsAndCancelGivesNothing)
{
    WordDialogModel dialog("Ajout", {300, 450, 7800, 3600});
    EXPECT_DOUBLE_EQ(dialog.left(), 300);
    EXPECT_DOUBLE_EQ(dialog.top(), 450 + 3600 + 20);
    EXPECT_FALSE(dialog.isClosed());
    dialog.confirm("chat");
    EXPECT_EQ(dialog.enteredWord(), "CHAT");
    EXPECT_TRUE(dialog.isClosed());
    // Both ends of the alphabet: "a" and "z" pass the filter and become "A" and "Z".
    dialog.confirm("azur");
    EXPECT_EQ(dialog.enteredWord(), "AZUR");
    dialog.cancel();
    EXPECT_EQ(dialog.enteredWord(), "");
    dialog.confirm("");
    EXPECT_EQ(dialog.enteredWord(), "");
}

} // namespace
} // namespace zorva
