#pragma once

#include "app/notification_area.h"

#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QSystemTrayIcon>
#include <QTimer>

#include <memory>

class QWidget;

namespace kv {

// The program's icon in the notification area: adds, changes and removes it, shows and
// hides its balloon, and reports the mouse over it as button events (1 left, 2 right,
// 4 middle). A right click is reported on release, so a menu can open then.
class SysTray : public QObject {
    Q_OBJECT
public:
    enum BalloonIcon { kBalloonNone = 0, kBalloonInfo = 1, kBalloonWarning = 2, kBalloonError = 3 };
    enum Button { kLeft = 1, kRight = 2, kMiddle = 4 };

    explicit SysTray(QObject* parent = nullptr);
    // Takes the balloon and the icon away.
    ~SysTray() override;

    QIcon Icon() const { return icon_; }
    void SetIcon(const QIcon& icon);
    // The tooltip shows at most the first 127 characters.
    QString ToolTip() const { return toolTip_; }
    void SetToolTip(const QString& toolTip);

    // False when the icon is shown already, or when there is no notification area to show it
    // in (it then appears by itself once one starts, and IconAppeared follows).
    bool ShowIcon();
    // Whether the shown icon waits to be first drawn into an XEmbed notification area; IconDrawn
    // follows. False when there is nothing to wait for: a StatusNotifierItem host draws the icon
    // itself, and without a notification area the icon is added once one starts.
    bool IconDrawPending() const { return !awaitingDraw_.isNull(); }
    // False when the icon was not shown.
    bool HideIcon();
    bool IsShown() const { return shown_; }

    // Text is cut to 255 characters, title to 63; iconKind is one of BalloonIcon. With a
    // time-out above 0 the balloon goes after that many milliseconds, otherwise it stays
    // until HideBalloon or the user closes it. False when the icon is not shown.
    [[nodiscard]] bool ShowBalloon(const QString& text, const QString& title, int iconKind,
                                   int timeoutMs);
    // False when no balloon is shown.
    bool HideBalloon();
    bool IsBalloonShown() const { return balloon_; }

    // Where the icon is on the screen; empty while it is not in a notification area.
    QRect Geometry() const { return tray_ ? tray_->geometry() : QRect(); }

signals:
    void MouseMove();
    void MouseDown(int button);
    void MouseUp(int button);
    // The left button went up over the icon (after MouseUp).
    void Click();
    void DblClick(int button);
    // The icon has been drawn into an XEmbed notification area for the first time since it
    // was shown.
    void IconDrawn();
    // A notification area started after ShowIcon found none; the icon is now shown in it.
    void IconAppeared();

private:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void OnActivated(QSystemTrayIcon::ActivationReason reason);
    // The widget that Qt embeds into an XEmbed notification area for this icon, if any.
    QWidget* EmbeddedWidget() const;
    bool IsEmbeddedWidget(const QObject* object) const;
    // Made only once a notification area is there (see NotificationArea).
    void MakeTrayIcon();
    void ShowInArea();

    NotificationArea area_;
    std::unique_ptr<QSystemTrayIcon> tray_;
    QTimer timeOut_;
    QPointer<QWidget> awaitingDraw_;
    QIcon icon_;
    QString toolTip_;
    bool shown_ = false;
    bool waitingForHost_ = false;
    bool balloon_ = false;
};

}  // namespace kv
