/*
 * Holds back the tray menu while Qt still names a hidden window as focused, and opens it once a
 * focus or application-state change shows the loss has been heard, or after the settle timer runs
 * out. PopupAt records where to open; the timer and both signals end in OpenNow.
 */
#include "app/tray_menu_opener.h"

#include <QGuiApplication>
#include <QMenu>
#include <QWindow>

namespace kv {
namespace {

// Upper bound in milliseconds on the wait for the focus report.
constexpr int kLongestSettleMs = 1000;

}  // namespace

TrayMenuOpener::TrayMenuOpener(QMenu& menu, QObject* parent) : QObject(parent), menu_(menu) {
    settleTimer_.setSingleShot(true);
    settleTimer_.setInterval(kLongestSettleMs);
    connect(&settleTimer_, &QTimer::timeout, this, &TrayMenuOpener::OpenNow);
    // Without a QGuiApplication only the timer can end the wait.
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::focusWindowChanged, this, &TrayMenuOpener::OnFocusChanged);
        connect(app, &QGuiApplication::applicationStateChanged, this,
                &TrayMenuOpener::OnFocusChanged);
    }
}

bool TrayMenuOpener::FocusLossPending() {
    const QWindow* focus = QGuiApplication::focusWindow();
    // A hidden window still named as focused means Qt has not yet heard that it lost the focus.
    return focus != nullptr && !focus->isVisible();
}

void TrayMenuOpener::PopupAt(QPoint at) {
    at_ = at;
    if (FocusLossPending()) {
        settleTimer_.start();
        return;
    }
    OpenNow();
}

void TrayMenuOpener::OnFocusChanged() {
    if (!Waiting() || FocusLossPending()) return;
    // Qt closes the menus while it reports the change: the menu opens after that is done.
    settleTimer_.stop();
    QMetaObject::invokeMethod(this, &TrayMenuOpener::OpenNow, Qt::QueuedConnection);
}

void TrayMenuOpener::OpenNow() {
    // Stopped here too, so the timer cannot open the menu a second time after a queued open.
    settleTimer_.stop();
    menu_.popup(at_);
}

}  // namespace kv
