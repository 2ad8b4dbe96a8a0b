// The one place where twips become pixels and 0xBBGGRR colours become Qt colours.
#pragma once

#include "display/display_operations.h"
#include "ui/layout.h"

#include <QColor>
#include <QFont>
#include <QRect>

namespace zorva::qt {

inline int pixels(int twips)
{
    return qRound(twips / layout::kTwipsPerPixel);
}

inline double pixelsF(double twips)
{
    return twips / layout::kTwipsPerPixel;
}

inline double twips(double pixels)
{
    return pixels * layout::kTwipsPerPixel;
}

inline QRect pixels(const layout::Rect& r)
{
    return {pixels(r.left), pixels(r.top), pixels(r.width), pixels(r.height)};
}

inline QColor toQColor(Colour c)
{
    return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF),
                  static_cast<int>((c >> 16) & 0xFF));
}

/// A font given in points at 96 dots per inch, taken in pixels so that it has the same size on
/// every screen; the first family that the system has is used.
QFont fontOf(const QStringList& families, double points, bool bold);

/// "MS Sans Serif" or a sans-serif of the same size and weight.
QFont sansSerif(double points, bool bold);

/// "Times New Roman" or a serif of the same size.
QFont serif(double points);

} // namespace zorva::qt
