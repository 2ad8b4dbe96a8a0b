/*
 * Turns a point size into a Qt font with a pixel size fixed at 96 dots per inch, trying the given
 * families in order; the sans-serif and serif helpers supply those lists.
 */
#include "ui/qt/units.h"

#include <QStringList>

namespace zorva::qt {

QFont fontOf(const QStringList& families, double points, bool bold)
{
    QFont font;
    font.setFamilies(families);
    // Eight points gives 8 × 96 / 72 ≈ 10.67, rounded to 11 pixels; twelve points gives exactly
    // 16.
    font.setPixelSize(qRound(points * 96.0 / 72.0));
    font.setBold(bold);
    return font;
}

QFont sansSerif(double points, bool bold)
{
    return fontOf({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
                   QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")},
                  points, bold);
}

QFont serif(double points)
{
    return fontOf({QStringLiteral("Times New Roman"), QStringLiteral("Liberation Serif"),
                   QStringLiteral("DejaVu Serif")},
                  points, false);
}

} // namespace zorva::qt
