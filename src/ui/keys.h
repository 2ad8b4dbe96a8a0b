// The modifier keys held with a typed key, as far as the routing of the main window and the
// word-entry dialog cares: a chord with Alt, Ctrl or Meta types no character, whatever text the
// toolkit attaches to it.
#pragma once

namespace zorva {

struct KeyModifiers {
    bool alt = false;
    bool control = false;
    bool meta = false;
    bool shift = false; ///< a capital typed without it means Caps Lock is on

    /// Alt, Ctrl or Meta is held: the key is a command (a menu's access key, an editing
    /// shortcut), never a typed character. Shift and AltGr are not among them: they choose
    /// which character a key types.
    bool makeCommand() const noexcept { return alt || control || meta; }
};

} // namespace zorva
