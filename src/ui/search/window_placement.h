#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

#include <optional>

namespace kv {

// The desktop work area: the screen without panels and docks, edges in pixels (right and
// bottom are one past the last pixel).
struct WorkArea {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    static WorkArea FromRect(const QRect& rect) {
        return {rect.left(), rect.top(), rect.left() + rect.width(), rect.top() + rect.height()};
    }
};

enum PositionCode {
    kCenter = 0,
    kRightBottom = 1,
    kLeftBottom = 2,
    kRightTop = 3,
    kLeftTop = 4,
    kCustom = 5
};

// Where a window of `size` stands for a position code; nullopt for codes outside 0 to 5.
std::optional<QPoint> PlaceForPosition(int code, const WorkArea& work, QSize size,
                                       QPoint customPlace);

inline constexpr int kDockDistance = 10;

struct DockFlags {
    bool left = false;
    bool right = false;
    bool top = false;
    bool bottom = false;
};

// One step of dragging with docking: the window at `place` moves by `delta`, snapping to an
// edge of the work area within 10 pixels and holding there until pulled more than 10 away.
QPoint DockMove(QPoint place, QSize size, QPoint delta, const WorkArea& work, DockFlags& docked);

// The left resize grip dragged by `d`: the new outer geometry. The right edge stays; the width
// never goes below `minimumWidth`; with docking the left edge snaps to the screen's left edge.
QRect ResizeFromLeft(const QRect& window, int d, bool dockable, int minimumWidth, int screenLeft);

// The right resize grip dragged by `d`: the new client width, at least `minimumWidth`; with
// docking the right edge snaps to the screen's right edge (`screenRight` is one past it).
int ResizeFromRight(int clientWidth, int windowLeft, int d, bool dockable, int minimumWidth,
                    int screenRight);

}  // namespace kv
