/*
 * Works out where the search strip goes and how it moves and resizes. PlaceForPosition maps a
 * position code to a fixed spot. DockMove handles one drag step with snapping to the work-area
 * edges. The two resize functions turn a grip drag into a new geometry. Only DockMove keeps state
 * between calls, in the caller's DockFlags, so every step of one drag must pass the same flags.
 */
#include "ui/search/window_placement.h"

#include <cmath>
#include <cstdlib>

namespace kv {
namespace {

// One axis of the docking move: `proposed` is where the pointer would put the edge's axis,
// `present` where the window stands, `distance` how far the proposed place is from the edge.
void DockAxis(int& proposed, int present, int distance, int snapped, bool& docked) {
    // A docked axis stays at its present value until the proposed place is more than kDockDistance
    // away. For example, with the left edge docked at 0, a proposed x of 8 stays at 0, while 11
    // undocks and moves to 11.
    if (docked) {
        if (std::abs(distance) > kDockDistance) {
            docked = false;
        } else {
            proposed = present;
        }
    } else if (std::abs(distance) <= kDockDistance) {
        proposed = snapped;
        docked = true;
    }
}

}  // namespace

std::optional<QPoint> PlaceForPosition(int code, const WorkArea& work, QSize size,
                                       QPoint customPlace) {
    const int w = size.width(), h = size.height();
    switch (code) {
        case kCenter:
            // Rounds the exact centre. For a work area from 0 to 1920 and width 209, 960 - 104.5 =
            // 855.5, which nearbyint rounds to 856 (ties go to even by default).
            return QPoint(static_cast<int>(
                              std::nearbyint(work.left + (work.right - work.left) / 2.0 - w / 2.0)),
                          static_cast<int>(
                              std::nearbyint(work.top + (work.bottom - work.top) / 2.0 - h / 2.0)));
        case kRightBottom:
            return QPoint(work.right - w, work.bottom - h);
        case kLeftBottom:
            return QPoint(work.left, work.bottom - h);
        case kRightTop:
            return QPoint(work.right - w, 0);
        case kLeftTop:
            return QPoint(work.left, work.top);
        case kCustom:
            return customPlace;
        default:
            return std::nullopt;
    }
}

QPoint DockMove(QPoint place, QSize size, QPoint delta, const WorkArea& work, DockFlags& docked) {
    // A zero step returns at once and leaves the flags alone, so a click without movement neither
    // docks nor undocks.
    if (delta.isNull()) return place;
    int left = place.x() + delta.x();
    int top = place.y() + delta.y();
    // The distances are negative when the proposed edge lies beyond the work-area edge.
    const int toRight = work.right - (left + size.width());
    const int toLeft = left - work.left;
    const int toBottom = work.bottom - (top + size.height());
    const int toTop = top - work.top;
    // Bottom before top and right before left: where both apply, top and left win.
    DockAxis(top, place.y(), toBottom, work.bottom - size.height(), docked.bottom);
    DockAxis(top, place.y(), toTop, work.top, docked.top);
    DockAxis(left, place.x(), toRight, work.right - size.width(), docked.right);
    DockAxis(left, place.x(), toLeft, work.left, docked.left);
    return QPoint(left, top);
}

QRect ResizeFromLeft(const QRect& window, int d, bool dockable, int minimumWidth, int screenLeft) {
    int newLeft = window.left() + d;
    int newWidth = window.width() - d;
    // Snapping grows the width by the distance to screenLeft, so the right edge stays where it
    // was.
    if (dockable && newLeft - screenLeft < kDockDistance) {
        newWidth = window.width() + window.left() - screenLeft;
        newLeft = screenLeft;
    }
    // The minimum is checked against the unsnapped width. With left 100, width 209, d 70 and
    // minimum 150, 139 is too narrow, so the result is left 159, width 150, and the right edge
    // stays at 309.
    if (window.width() - d > minimumWidth)
        return QRect(newLeft, window.top(), newWidth, window.height());
    return QRect(window.left() + window.width() - minimumWidth, window.top(), minimumWidth,
                 window.height());
}

int ResizeFromRight(int clientWidth, int windowLeft, int d, bool dockable, int minimumWidth,
                    int screenRight) {
    int newWidth = std::max(clientWidth + d, minimumWidth);
    // Example: screenRight 1920, windowLeft 1700, width 209, d 5. The new width 214 reaches 1914,
    // which is past 1910, so it snaps to 220.
    if (dockable && windowLeft + newWidth > screenRight - kDockDistance)
        newWidth = screenRight - windowLeft;
    return newWidth;
}

}  // namespace kv
