/*
 * Paints the search window's drag handles and reports left-button presses, drags and releases as
 * signals carrying the pointer position in the grip's own coordinates; only the move grip draws
 * anything.
 */
#include "ui/search/search_grip.h"

#include <QMouseEvent>
#include <QPainter>

namespace kv {

SearchGrip::SearchGrip(Kind kind, QWidget* parent) : QWidget(parent), kind_(kind) {
    setCursor(kind == Kind::Move ? Qt::SizeAllCursor : Qt::SizeHorCursor);
    setFocusPolicy(Qt::NoFocus);
}

void SearchGrip::paintEvent(QPaintEvent*) {
    if (kind_ != Kind::Move) return;
    // Two columns of raised dots.
    QPainter painter(this);
    // Rows step 4 pixels down while a 2-pixel dot still leaves 2 pixels below it: at height 22,
    // rows sit at y = 3, 7, 11 and 15.
    for (int y = 3; y + 2 <= height() - 2; y += 4) {
        for (int x : {3, 7}) {
            painter.fillRect(x + 1, y + 1, 2, 2, QColor(255, 255, 255));
            painter.fillRect(x, y, 2, 2, QColor(127, 157, 185));
        }
    }
}

void SearchGrip::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) emit Pressed(event->position().toPoint());
}

void SearchGrip::mouseMoveEvent(QMouseEvent* event) {
    // A move event has no triggering button, so the mask of held buttons is tested instead.
    if (event->buttons() & Qt::LeftButton) emit Dragged(event->position().toPoint());
}

void SearchGrip::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) emit Released(event->position().toPoint());
}

}  // namespace kv
