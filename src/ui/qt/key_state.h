// What a Qt key event says of the keys held, as the models of the main window and the word-entry
// dialog take it.
#pragma once

#include "ui/keys.h"

#include <QKeyEvent>

namespace zorva::qt {

inline KeyModifiers heldWith(const QKeyEvent& event)
{
    const Qt::KeyboardModifiers held = event.modifiers();
    return {held.testFlag(Qt::AltModifier), held.testFlag(Qt::ControlModifier),
            held.testFlag(Qt::MetaModifier), held.testFlag(Qt::ShiftModifier)};
}

/// Caps Lock pressed while it was off. The state of the locks before the key comes with the
/// event on X11, where Lock is bit 1.
inline bool turnsCapsLockOn(const QKeyEvent& event)
{
    constexpr quint32 kLock = 1u << 1;
    return event.type() == QEvent::KeyPress && event.key() == Qt::Key_CapsLock &&
           !event.isAutoRepeat() && (event.nativeModifiers() & kLock) == 0;
}

} // namespace zorva::qt
