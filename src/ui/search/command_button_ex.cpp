#include "ui/search/command_button_ex.h"

#include <QMouseEvent>
#include <QPainter>

namespace kv {

CommandButtonEx::CommandButtonEx(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::NoFocus);
    // Moves without a button arrive while the pointer is over the button, as the hover look needs.
    setMouseTracking(true);
}

CommandButtonEx::~CommandButtonEx() {
    GiveUpCapture();
}

void CommandButtonEx::SetButtonImage(const QPixmap& picture) {
    buttonImage_ = picture;
    ShowStatePicture();
}

void CommandButtonEx::SetButtonDownImage(const QPixmap& picture) {
    buttonDownImage_ = picture;
    ShowStatePicture();
}

void CommandButtonEx::SetButtonHoverImage(const QPixmap& picture) {
    buttonHoverImage_ = picture;
    ShowStatePicture();
}

void CommandButtonEx::SetBackColor(const QColor& colour) {
    backColor_ = colour;
    update();
}

QSize CommandButtonEx::sizeHint() const {
    return buttonImage_.isNull() ? QSize(16, 16) : buttonImage_.deviceIndependentSize().toSize();
}

void CommandButtonEx::SetState(int state) {
    state_ = state;
    switch (state) {
        case Normal:
            HandleMove(QPoint(-1, -1), Qt::NoButton);
            break;
        case Pressed:
            HandleDown(Qt::LeftButton);
            break;
        case Hover:
            GiveUpCapture();
            HandleMove(QPoint(0, 0), Qt::NoButton);
            break;
        default:
            break;
    }
    ShowStatePicture();
}

void CommandButtonEx::ShowStatePicture() {
    switch (state_) {
        case Normal:
            shown_ = buttonImage_;
            break;
        case Pressed:
            shown_ = buttonDownImage_;
            break;
        case Hover:
            shown_ = buttonHoverImage_;
            break;
        default:
            return;
    }
    update();
}

bool CommandButtonEx::HasCapture() const {
    return QWidget::mouseGrabber() == this;
}

void CommandButtonEx::TakeCapture() {
    // A hidden widget cannot hold the grab; it would keep the whole application's mouse.
    if (isVisible() && !HasCapture()) grabMouse();
}

void CommandButtonEx::GiveUpCapture() {
    if (HasCapture()) releaseMouse();
}

bool CommandButtonEx::IsOutside(QPoint point) const {
    return point.x() < 0 || point.x() > width() || point.y() < 0 || point.y() > height();
}

void CommandButtonEx::HandleDown(Qt::MouseButton button) {
    if (button == Qt::LeftButton) {
        state_ = Pressed;
        ShowStatePicture();
        pressed_ = true;
    }
    TakeCapture();
}

void CommandButtonEx::HandleUp(Qt::MouseButton button) {
    const bool click = button == Qt::LeftButton && pressed_;
    if (button == Qt::LeftButton) {
        state_ = Hover;
        ShowStatePicture();
        pressed_ = false;
    }
    // The capture is taken before the click is told: what the click does (hiding the window,
    // say) may have to give it up again, and must not find it retaken afterwards.
    TakeCapture();
    if (click) emit Click();
}

void CommandButtonEx::HandleMove(QPoint point, Qt::MouseButtons buttons) {
    if (IsOutside(point)) {
        state_ = Normal;
        ShowStatePicture();
        GiveUpCapture();
        return;
    }
    const bool dragging = buttons.testFlag(Qt::LeftButton) && pressed_;
    if (!HasCapture()) {
        if (dragging) {
            state_ = Pressed;
        } else if (buttons != Qt::NoButton) {
            return;
        } else {
            state_ = Hover;
        }
        ShowStatePicture();
        TakeCapture();
    } else if (dragging) {
        state_ = Pressed;
        ShowStatePicture();
    }
}

void CommandButtonEx::mousePressEvent(QMouseEvent* event) {
    HandleDown(event->button());
    event->accept();
}

void CommandButtonEx::mouseReleaseEvent(QMouseEvent* event) {
    // While a button is held every event comes here; a release over another widget is that
    // widget's and leaves this button as it is.
    if (IsOutside(event->position().toPoint())) return;
    HandleUp(event->button());
    event->accept();
}

void CommandButtonEx::mouseMoveEvent(QMouseEvent* event) {
    HandleMove(event->position().toPoint(), event->buttons());
    event->accept();
}

void CommandButtonEx::hideEvent(QHideEvent* event) {
    GiveUpCapture();
    QWidget::hideEvent(event);
}

void CommandButtonEx::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (backColor_.isValid()) painter.fillRect(rect(), backColor_);
    if (!shown_.isNull()) painter.drawPixmap(0, 0, shown_);
}

}  // namespace kv
