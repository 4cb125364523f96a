#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QtGlobal>

namespace kv {

// Window sizes and places saved in the settings are whatever numbers the store holds, up to
// INT_MAX or INT_MIN; Qt's rectangle maths overflows on such values. These bring them into a
// desktop's range first, in arithmetic that cannot overflow.

// `wanted`, but at least `minimum` and at most `available`; the minimum wins when the
// desktop is smaller than it.
int FitLength(qint64 wanted, int minimum, int available);

// Where a window of `size` stands when it is asked to stand at (left, top): moved the least
// that puts it wholly on `desktop`. Where the window is larger than the desktop, its top-left
// corner goes to the desktop's top-left corner.
QPoint FitPlace(qint64 left, qint64 top, QSize size, const QRect& desktop);

// The whole desktop of the primary screen and its siblings; empty without a screen.
QRect DesktopGeometry();
// The primary screen without its panels and docks; empty without a screen.
QRect PrimaryWorkArea();

}  // namespace kv
