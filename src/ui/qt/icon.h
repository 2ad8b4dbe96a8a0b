// The game's icon: an olive gallows on a black base with a red stick figure, on light grey,
// drawn at each size so that it stays sharp on every screen.
#pragma once

#include <QIcon>
#include <QImage>

namespace zorva::qt {

/// The picture at size x size pixels; at 32 it uses the sixteen standard colours only.
QImage iconImage(int size);

QIcon appIcon();

} // namespace zorva::qt
