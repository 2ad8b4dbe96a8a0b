/*
 * Paints the gallows picture on a 32-unit grid scaled to any square size, and gathers its 16 and
 * 32 pixel renderings into the window icon.
 */
#include "ui/qt/icon.h"

#include <QPainter>

namespace zorva::qt {

QImage iconImage(int size)
{
    QImage image(size, size, QImage::Format_ARGB32);
    // The grey fill covers the whole image, so nothing is transparent despite the alpha format.
    image.fill(QColor(192, 192, 192));
    QPainter painter(&image);
    // Drawn on a 32 x 32 grid; above 32 pixels the strokes are smoothed, not enlarged blocks.
    painter.setRenderHint(QPainter::Antialiasing, size > 32);
    // At size 16 each unit is half a pixel: the base at (3, 26) lands at (1.5, 13).
    painter.scale(size / 32.0, size / 32.0);
    painter.setPen(Qt::NoPen);

    const QColor olive(128, 128, 0);
    const QColor red(255, 0, 0);
    painter.fillRect(QRectF(3, 26, 26, 3), Qt::black); // base
    painter.fillRect(QRectF(7, 3, 3, 23), olive);      // post
    painter.fillRect(QRectF(7, 3, 17, 3), olive);      // beam
    painter.fillRect(QRectF(22, 6, 1, 4), olive);      // rope

    painter.setBrush(Qt::NoBrush);
    QPen pen(red, 1.5, Qt::SolidLine, Qt::RoundCap);
    // Up to 32 pixels the figure's lines are one grid unit wide.
    if (size <= 32)
        pen.setWidthF(1);
    painter.setPen(pen);
    painter.drawEllipse(QRectF(20, 10, 5, 5));              // head
    painter.drawLine(QPointF(22.5, 15), QPointF(22.5, 20)); // body
    painter.drawLine(QPointF(22.5, 16), QPointF(19, 19));   // arms
    painter.drawLine(QPointF(22.5, 16), QPointF(26, 19));
    painter.drawLine(QPointF(22.5, 20), QPointF(20, 24)); // legs
    painter.drawLine(QPointF(22.5, 20), QPointF(25, 24));
    return image;
}

QIcon appIcon()
{
    QIcon icon;
    // Each size is painted on its own, not scaled from another.
    for (const int size : {16, 32})
        icon.addPixmap(QPixmap::fromImage(iconImage(size)));
    return icon;
}

} // namespace zorva::qt
