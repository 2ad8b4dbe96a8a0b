// The game's icon: an olive gallows on a black base with a red stick figure, on light grey,
// drawn at each size so that it stays sharp on every screen.
#pragma once

#include <QIcon>
#include <QImage>

namespace zorva::qt {

/// The picture at size x size pixels; at 32 it uses the sixteen standard colours only.
QImage iconImage(int size);

/// The window icon in the sizes window managers ask for, each drawn once: 16 for title bars and
/// task lists, 32 for the switcher. Larger sizes come from the installed icon theme.
QIcon appIcon();

} // namespace zorva::qt
