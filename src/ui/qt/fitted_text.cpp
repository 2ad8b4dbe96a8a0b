#include "ui/qt/fitted_text.h"

#include "ui/visible_text.h"

#include <QFontMetrics>
#include <algorithm>

namespace zorva::qt {

FittedText fitText(std::string_view utf8, const QFont& font, int width, qsizetype wholeUpTo,
                   ShortText shortText)
{
    // Every character that can show takes at least one pixel: more than width of them from
    // each end can never be seen, and Qt never measures them.
    const std::string kept = keepEnds(utf8, static_cast<std::size_t>(std::max(width, 1)));
    const QString text = QString::fromUtf8(kept.data(), static_cast<qsizetype>(kept.size()));
    const QFontMetrics metrics(font);
    const int natural = metrics.horizontalAdvance(text);
    if (natural <= width)
        return {text, 100};
    if (text.size() <= wholeUpTo && shortText == ShortText::AsIs)
        return {text, 100};
    if (text.size() <= wholeUpTo) {
        QFont squeezed = font;
        for (int stretch = std::max(1, 100 * width / natural); stretch > 1; --stretch) {
            squeezed.setStretch(stretch);
            if (QFontMetrics(squeezed).horizontalAdvance(text) <= width)
                return {text, stretch};
        }
    }
    return {metrics.elidedText(text, Qt::ElideMiddle, width), 100};
}

int boxLineWidth(int screenWidth)
{
    // Qt wraps a box's text once the box would grow past half the screen's width (500 pixels at
    // most), and the icon and the margins take about 100 of them; 300 pixels at least.
    return std::max(300, std::min(screenWidth / 2, 500) - 100);
}

} // namespace zorva::qt
