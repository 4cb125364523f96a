/*
 * Reports the user's left-button presses on a web view by filtering events on the view and on each
 * widget child it has or gains later; presses are mapped into the view's coordinates, and every
 * event is passed on, never consumed.
 */
#include "capture/page_click_watch.h"

#include <QChildEvent>
#include <QMouseEvent>
#include <QWidget>

namespace kv {

PageClickWatch::PageClickWatch(QWidget* view) : QObject(view), view_(view) {
    view->installEventFilter(this);
    for (QObject* child : view->children()) Follow(child);
}

void PageClickWatch::Follow(QObject* child) {
    if (child->isWidgetType()) child->installEventFilter(this);
}

bool PageClickWatch::eventFilter(QObject* watched, QEvent* event) {
    if (watched == view_) {
        if (event->type() == QEvent::ChildAdded) Follow(static_cast<QChildEvent*>(event)->child());
        return false;
    }
    if (event->type() == QEvent::MouseButtonPress) {
        const auto* press = static_cast<QMouseEvent*>(event);
        if (press->button() == Qt::LeftButton)
            emit LeftPressed(
                static_cast<QWidget*>(watched)->mapTo(view_, press->position().toPoint()));
    }
    return false;
}

}  // namespace kv
