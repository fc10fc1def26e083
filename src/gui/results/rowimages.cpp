/*
 * Draws the two 16x16 row icons in code, on a transparent, antialiased canvas: a white page with a
 * cut corner, and a yellow five-pointed star.
 */
#include "gui/results/rowimages.h"

#include <cmath>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace kestrix::gui {

namespace {

QPixmap Canvas() {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

} // namespace

QIcon FileRowImage() {
    QPixmap pixmap = Canvas();
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath page;
    // Half-pixel coordinates put the 1-pixel outline on pixel centres, so it stays sharp.
    page.moveTo(3.5, 1.5);
    page.lineTo(9.5, 1.5);
    page.lineTo(12.5, 4.5);
    page.lineTo(12.5, 14.5);
    page.lineTo(3.5, 14.5);
    page.closeSubpath();
    p.setPen(QPen(QColor(110, 110, 110), 1));
    p.setBrush(Qt::white);
    p.drawPath(page);
    return QIcon(pixmap);
}

QIcon MasterRowImage() {
    QPixmap pixmap = Canvas();
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QPolygonF star;
    for (int i = 0; i < 10; ++i) {
        // Ten points alternate between radius 7 and radius 3, 36 degrees apart, starting straight
        // up. Centred at (8, 8.5), they form a five-pointed star.
        const double radius = i % 2 == 0 ? 7.0 : 3.0;
        const double angle = -M_PI / 2 + i * M_PI / 5;
        star << QPointF(8 + radius * std::cos(angle), 8.5 + radius * std::sin(angle));
    }
    p.setPen(QPen(QColor(160, 110, 0), 1));
    p.setBrush(QColor(255, 196, 0));
    p.drawPolygon(star);
    return QIcon(pixmap);
}

} // namespace kestrix::gui
