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

private:
    static bool FocusLossPending();
    void OnFocusChanged();
    void OpenNow();

    QMenu& menu_;
    QPoint at_;
    // Qt reports the loss within a few hundred milliseconds; should that report never come, the
    // menu still opens after this.
    QTimer settleTimer_;
};

}  // namespace kv
