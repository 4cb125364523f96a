#pragma once

#include <QColor>
#include <QPixmap>
#include <QWidget>

namespace kv {

// A button drawn only by pictures: one at rest, one while the pointer hovers over it, one while
// the left button is pressed on it. It holds the mouse grab while hovered so that it sees the
// pointer leave. It never takes the keyboard focus, so clicking it leaves the focus where it was.
class CommandButtonEx : public QWidget {
    Q_OBJECT
public:
    enum StateValue { Normal = 0, Pressed = 1, Hover = 2 };

    explicit CommandButtonEx(QWidget* parent = nullptr);
    ~CommandButtonEx() override;

    QPixmap ButtonImage() const { return buttonImage_; }
    void SetButtonImage(const QPixmap& picture);
    QPixmap ButtonDownImage() const { return buttonDownImage_; }
    void SetButtonDownImage(const QPixmap& picture);
    QPixmap ButtonHoverImage() const { return buttonHoverImage_; }
    void SetButtonHoverImage(const QPixmap& picture);

    int State() const { return state_; }
    // 0 shows the normal picture and gives up the grab; 1 acts as a left press at (0, 0); 2 shows
    // the hover picture and takes the grab, so the next pointer movement outside ends it.
    void SetState(int state);

    // An invalid colour (the default) paints no background.
    QColor BackColor() const { return backColor_; }
    void SetBackColor(const QColor& colour);

    // The picture being shown.
    QPixmap ShownPicture() const { return shown_; }
    bool HasCapture() const;
    QSize sizeHint() const override;

signals:
    // A left press that began on the button was released on it.
    void Click();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void ShowStatePicture();
    void HandleDown(Qt::MouseButton button);
    void HandleUp(Qt::MouseButton button);
    void HandleMove(QPoint point, Qt::MouseButtons buttons);
    bool IsOutside(QPoint point) const;
    void TakeCapture();
    void GiveUpCapture();

    QPixmap buttonImage_;
    QPixmap buttonDownImage_;
    QPixmap buttonHoverImage_;
    QPixmap shown_;
    QColor backColor_;
    int state_ = Normal;
    bool pressed_ = false;
};

}  // namespace kv
