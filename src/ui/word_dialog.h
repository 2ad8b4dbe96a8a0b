// The word-entry dialog's model: its caption, placement, character filter and result.
#pragma once

#include "display/display_operations.h"
#include "ui/keys.h"

#include <string>
#include <string_view>

namespace zorva {

/// Where the main window stands, in twips, frame included.
struct WindowGeometry {
    double left = 0;
    double top = 0;
    double outerWidth = 0;
    double outerHeight = 0;
};

/// What the dialog does with one typed character.
enum class FilterAction {
    Confirm,      ///< Enter: the word is confirmed and the dialog closes
    Pass,         ///< a letter a to z: it reaches the text box
    BeepAndErase, ///< anything else: a beep, then it acts as a backspace
    NotTyped,     ///< a chord with Alt, Ctrl or Meta: no character; the box's own editing keys
};

class WordDialogModel {
public:
    /// A dialog placed under a main window that stands at the given place.
    WordDialogModel(std::string caption, const WindowGeometry& mainWindow);

    const std::string& caption() const noexcept { return m_caption; }
    /// Top-left corner of the dialog's frame, in twips.
    double left() const noexcept { return m_left; }
    double top() const noexcept { return m_top; }

    /// The filter for one typed character code, with the modifiers held.
    static FilterAction filter(char32_t c, KeyModifiers held = {});

    /// The filter for one character that reaches the box without a key of its own (a paste, a
    /// drop, an input method's or a dead key's letter): as a typed one, except that a line break
    /// never confirms (a pasted line would close the dialog on a word not yet seen whole).
    static FilterAction filterArriving(char32_t c);

    /// OK or Enter: the word is the box's text in capitals.
    void confirm(std::string_view boxText);
    /// ANNULER, or a close through the window system.
    void cancel();

    bool isClosed() const noexcept { return m_closed; }
    const std::string& enteredWord() const noexcept { return m_enteredWord; }

private:
    std::string m_caption;
    double m_left;
    double m_top;
    bool m_closed = false;
    std::string m_enteredWord;
};

} // namespace zorva
