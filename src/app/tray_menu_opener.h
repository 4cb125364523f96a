#pragma once

#include <QObject>
#include <QPoint>
#include <QTimer>

class QMenu;

namespace kv {

// Opens the tray menu once a focus change that is still on its way has arrived.
//
// X takes the focus from a window as soon as it hides, but Qt hears of the loss only a moment
// later (the focus may come straight back), and when it does it closes every open menu. A
// right click on the tray icon just after the search window hid would show the menu for an
// instant. Until Qt has heard, it still names the hidden window as the one with the focus:
// while that is so, the menu waits.
class TrayMenuOpener : public QObject {
    Q_OBJECT
public:
    explicit TrayMenuOpener(QMenu& menu, QObject* parent = nullptr);

    void PopupAt(QPoint at);
    // A popup is waiting for the focus to settle.
    bool Waiting() const { return settleTimer_.isActive(); }

    static bool FocusLossPending();

private:
    void OnFocusChanged();
    void OpenNow();

    QMenu& menu_;
    QPoint at_;
    // Qt gives up on a focus coming back after 400 ms; the menu never waits much longer.
    QTimer settleTimer_;
};

}  // namespace kv
