/*
 * Draws the search box's button artwork in code: each factory returns normal, hover and down
 * pixmaps painted on white, differing only in their colours.
 */
#include "ui/search/search_pictures.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace kv {
namespace {

QPixmap SearchPicture(QColor top, QColor bottom) {
    QPixmap pixmap(50, 16);
    pixmap.fill(Qt::white);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient fill(0, 0, 0, 16);
    fill.setColorAt(0, top);
    fill.setColorAt(1, bottom);
    painter.setPen(QPen(bottom.darker(130), 1));
    painter.setBrush(fill);
    // The half-pixel offset puts the 1-pixel border on whole pixels, so the 49 x 15 rectangle
    // fills the 50 x 16 pixmap exactly.
    painter.drawRoundedRect(QRectF(0.5, 0.5, 49, 15), 7, 7);
    // The glass.
    painter.setPen(QPen(Qt::white, 1.6));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(QPointF(23, 7), 3.6, 3.6);
    // The handle starts about 3.8 pixels from the ring's centre, just outside its 3.6 radius, and
    // runs down and to the right.
    painter.drawLine(QPointF(25.7, 9.7), QPointF(29, 13));
    return pixmap;
}

QPixmap ArrowPicture(QColor box, QColor arrow) {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::white);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // An invalid colour, such as the default QColor(), draws no box, leaving only the arrow on
    // white, as the normal drop-down picture does.
    if (box.isValid()) {
        painter.setPen(QPen(box.darker(140), 1));
        painter.setBrush(box);
        painter.drawRoundedRect(QRectF(0.5, 0.5, 15, 15), 3, 3);
    }
    QPainterPath triangle;
    triangle.moveTo(4.5, 6.5);
    triangle.lineTo(11.5, 6.5);
    triangle.lineTo(8, 10.5);
    triangle.closeSubpath();
    painter.setPen(Qt::NoPen);
    painter.setBrush(arrow);
    painter.drawPath(triangle);
    return pixmap;
}

}  // namespace

ButtonPictures SearchButtonPictures() {
    // Given in the field order normal, hover, down; the down picture is lighter at the bottom than
    // the top, the reverse of the other two.
    return {SearchPicture(QColor(96, 150, 214), QColor(52, 101, 164)),
            SearchPicture(QColor(130, 180, 236), QColor(72, 126, 192)),
            SearchPicture(QColor(46, 92, 150), QColor(70, 120, 180))};
}

ButtonPictures DropDownButtonPictures() {
    return {ArrowPicture(QColor(), QColor(90, 110, 130)),
            ArrowPicture(QColor(222, 234, 248), QColor(52, 101, 164)),
            ArrowPicture(QColor(180, 204, 232), QColor(30, 60, 100))};
}

}  // namespace kv
