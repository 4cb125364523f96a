/*
 * Clamps saved window lengths and positions into a desktop's range in 64-bit arithmetic, and reads
 * the primary screen's whole desktop and work area.
 */
#include "ui/widgets/window_fit.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

namespace kv {
namespace {

qint64 ClampLow(qint64 value, qint64 low, qint64 high) {
    // When low exceeds high, low wins: the outer max comes last.
    return std::max(low, std::min(value, high));
}

}  // namespace

int FitLength(qint64 wanted, int minimum, int available) {
    // Raising the upper bound to minimum keeps the bounds ordered; wanted 5000, minimum 300,
    // available 200 gives 300.
    return static_cast<int>(ClampLow(wanted, minimum, std::max(minimum, available)));
}

QPoint FitPlace(qint64 left, qint64 top, QSize size, const QRect& desktop) {
    // A window wider than the desktop puts lastLeft below desktop.x(), so ClampLow returns
    // desktop.x().
    const qint64 lastLeft = qint64{desktop.x()} + desktop.width() - size.width();
    const qint64 lastTop = qint64{desktop.y()} + desktop.height() - size.height();
    return QPoint(static_cast<int>(ClampLow(left, desktop.x(), lastLeft)),
                  static_cast<int>(ClampLow(top, desktop.y(), lastTop)));
}

QRect DesktopGeometry() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->virtualGeometry() : QRect();
}

QRect PrimaryWorkArea() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

}  // namespace kv
