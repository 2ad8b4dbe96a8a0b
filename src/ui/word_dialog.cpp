/*
 * Places the dialog under the main window, maps each character to a filter action, and records the
 * confirmed word in capitals or an empty word on cancel.
 */
#include "ui/word_dialog.h"

#include "ui/layout.h"

namespace zorva {

WordDialogModel::WordDialogModel(std::string caption, const WindowGeometry& mainWindow)
    : m_caption(std::move(caption)), m_left(mainWindow.left),
      m_top(mainWindow.top + mainWindow.outerHeight + layout::kDialogGapBelowMain)
{
}

FilterAction WordDialogModel::filter(char32_t c, KeyModifiers held)
{
    // Modifiers are checked first, so a command chord is never a confirmation or a letter.
    if (held.makeCommand())
        return FilterAction::NotTyped;
    if (c == 13)
        return FilterAction::Confirm;
    // Capitals fail here too: 'A' (65) is below 'a' (97).
    if (c < U'a' || c > U'z')
        return FilterAction::BeepAndErase;
    return FilterAction::Pass;
}

FilterAction WordDialogModel::filterArriving(char32_t c)
{
    // Code 13 is refused before filter sees it; other codes go through filter with no modifiers
    // held.
    return c == 13 ? FilterAction::BeepAndErase : filter(c);
}

void WordDialogModel::confirm(std::string_view boxText)
{
    m_enteredWord.clear();
    // Only a to z are shifted: "ab-c" becomes "AB-C".
    for (const char c : boxText)
        m_enteredWord += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    m_closed = true;
}

void WordDialogModel::cancel()
{
    m_enteredWord.clear();
    m_closed = true;
}

} // namespace zorva
