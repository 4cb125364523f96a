#include "app/sys_tray.h"

#include "platform/platform_log.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

namespace kv {
namespace {

constexpr int kToolTipLength = 127;
constexpr int kBalloonTextLength = 255;
constexpr int kBalloonTitleLength = 63;

// The class Qt gives the icon widget it embeds into an XEmbed notification area.
constexpr char kEmbeddedClass[] = "QSystemTrayIconSys";

QSystemTrayIcon::MessageIcon MessageIconFor(int iconKind) {
    switch (iconKind) {
        case SysTray::kBalloonInfo:
            return QSystemTrayIcon::Information;
        case SysTray::kBalloonWarning:
            return QSystemTrayIcon::Warning;
        case SysTray::kBalloonError:
            return QSystemTrayIcon::Critical;
        default:
            return QSystemTrayIcon::NoIcon;
    }
}

int ButtonNumber(Qt::MouseButton button) {
    switch (button) {
        case Qt::LeftButton:
            return SysTray::kLeft;
        case Qt::RightButton:
            return SysTray::kRight;
        case Qt::MiddleButton:
            return SysTray::kMiddle;
        default:
            return 0;
    }
}

}  // namespace

// In an XEmbed notification area Qt reports a right click as QSystemTrayIcon::Context on
// the button press (and would pop a context menu there). The release is only seen by the
// icon widget Qt embeds, so an application-wide event filter watches that widget's mouse
// events and turns them into button events; the activations Qt raises from inside the same
// widget's handlers are then ignored. With a StatusNotifierItem host there is no such widget:
// the host sends activations (for the menu, after its own click handling) and those are
// turned into events instead.
SysTray::SysTray(QObject* parent) : QObject(parent) {
    timeOut_.setSingleShot(true);
    connect(&timeOut_, &QTimer::timeout, this, [this] { HideBalloon(); });
    connect(&area_, &NotificationArea::Appeared, this, [this] {
        if (!waitingForHost_) return;
        ShowInArea();
        emit IconAppeared();
    });
    if (qApp != nullptr) {
        qApp->installEventFilter(this);
    }
}

void SysTray::MakeTrayIcon() {
    tray_ = std::make_unique<QSystemTrayIcon>();
    tray_->setIcon(icon_);
    tray_->setToolTip(toolTip_.left(kToolTipLength));
    connect(tray_.get(), &QSystemTrayIcon::activated, this, &SysTray::OnActivated);
    connect(tray_.get(), &QSystemTrayIcon::messageClicked, this, [this] {
        // Clicking the balloon closes it.
        balloon_ = false;
        timeOut_.stop();
    });
}

SysTray::~SysTray() {
    if (qApp != nullptr) {
        qApp->removeEventFilter(this);
    }
    HideBalloon();
    HideIcon();
}

void SysTray::SetIcon(const QIcon& icon) {
    icon_ = icon;
    if (tray_) tray_->setIcon(icon_);
}

void SysTray::SetToolTip(const QString& toolTip) {
    toolTip_ = toolTip;
    if (tray_) tray_->setToolTip(toolTip_.left(kToolTipLength));
}

bool SysTray::ShowIcon() {
    if (shown_ || waitingForHost_) {
        return false;
    }
    if (!NotificationArea::Available()) {
        // Shown once one starts, as when the program starts at log-on before the panel does.
        qCInfo(lcPlatform) << "No notification area yet: the tray icon waits for one";
        waitingForHost_ = true;
        area_.WatchForHost();
        return false;
    }
    ShowInArea();
    return true;
}

void SysTray::ShowInArea() {
    waitingForHost_ = false;
    if (!tray_) MakeTrayIcon();
    tray_->show();
    shown_ = true;
    if (QWidget* widget = EmbeddedWidget()) {
        widget->setMouseTracking(true);  // MouseMove without a button held
        // Qt maps the widget only once the notification area has taken it in.
        awaitingDraw_ = widget;
    }
}

bool SysTray::HideIcon() {
    timeOut_.stop();
    awaitingDraw_.clear();
    waitingForHost_ = false;
    if (tray_) tray_->hide();
    if (!shown_) {
        return false;
    }
    shown_ = false;
    balloon_ = false;
    return true;
}

bool SysTray::ShowBalloon(const QString& text, const QString& title, int iconKind, int timeoutMs) {
    if (!shown_) {
        return false;
    }
    if (balloon_) {
        HideBalloon();
    }
    // The time-out also goes to a notification server, where 0 means the same: no expiry.
    tray_->showMessage(title.left(kBalloonTitleLength), text.left(kBalloonTextLength),
                       MessageIconFor(iconKind), timeoutMs > 0 ? timeoutMs : 0);
    balloon_ = true;
    if (timeoutMs > 0) {
        timeOut_.start(timeoutMs);
    }
    return true;
}

bool SysTray::HideBalloon() {
    if (!balloon_) {
        return false;
    }
    timeOut_.stop();
    // Qt's own balloon goes when an empty one is asked for. A notification server's bubble
    // cannot be withdrawn through Qt; it expires by its time-out.
    if (EmbeddedWidget() != nullptr) {
        tray_->showMessage(QString(), QString(), QSystemTrayIcon::NoIcon, 0);
    }
    balloon_ = false;
    return true;
}

QWidget* SysTray::EmbeddedWidget() const {
    if (qApp == nullptr) {
        return nullptr;
    }
    const QWidgetList widgets = QApplication::topLevelWidgets();
    for (QWidget* widget : widgets) {
        if (IsEmbeddedWidget(widget)) {
            return widget;
        }
    }
    return nullptr;
}

bool SysTray::IsEmbeddedWidget(const QObject* object) const {
    if (!tray_ || !object->isWidgetType() || !object->inherits(kEmbeddedClass)) {
        return false;
    }
    // Qt keeps one such widget per tray icon; ours is the one at our icon's place.
    const auto* widget = static_cast<const QWidget*>(object);
    return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size()) == tray_->geometry();
}

bool SysTray::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::Paint && watched == awaitingDraw_.data()) {
        // Reported once the paint is done, after the picture has gone to the screen.
        awaitingDraw_.clear();
        QMetaObject::invokeMethod(this, &SysTray::IconDrawn, Qt::QueuedConnection);
        return false;
    }
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease &&
        type != QEvent::MouseButtonDblClick && type != QEvent::MouseMove) {
        return false;
    }
    if (!IsEmbeddedWidget(watched)) {
        return false;
    }
    const auto* mouse = static_cast<const QMouseEvent*>(event);
    const int button = ButtonNumber(mouse->button());
    switch (type) {
        case QEvent::MouseMove:
            emit MouseMove();
            break;
        case QEvent::MouseButtonPress:
            if (button != 0) emit MouseDown(button);
            break;
        case QEvent::MouseButtonRelease:
            if (button != 0) emit MouseUp(button);
            if (button == kLeft) emit Click();
            break;
        case QEvent::MouseButtonDblClick:
            if (button != 0) emit DblClick(button);
            break;
        default:
            break;
    }
    // Qt's own handling still runs: it closes the balloon on a click.
    return false;
}

void SysTray::OnActivated(QSystemTrayIcon::ActivationReason reason) {
    // Raised from the embedded widget's press handlers while a button is down: the event
    // filter has reported that press already.
    if (QGuiApplication::mouseButtons() != Qt::NoButton) {
        return;
    }
    switch (reason) {
        case QSystemTrayIcon::Trigger:
            emit MouseUp(kLeft);
            emit Click();
            break;
        case QSystemTrayIcon::DoubleClick:
            emit DblClick(kLeft);
            break;
        case QSystemTrayIcon::Context:
            emit MouseUp(kRight);
            break;
        case QSystemTrayIcon::MiddleClick:
            emit MouseUp(kMiddle);
            break;
        default:
            break;
    }
}

}  // namespace kv
