#pragma once

#include <QWidget>

namespace kv {

// A small handle of the search window that the user drags: the move grip or a resize grip.
// It reports the pointer position inside itself while the left button is held.
class SearchGrip : public QWidget {
    Q_OBJECT
public:
    enum class Kind { Move, Resize };
    SearchGrip(Kind kind, QWidget* parent);

signals:
    void Pressed(QPoint point);
    void Dragged(QPoint point);
    void Released(QPoint point);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    Kind kind_;
};

}  // namespace kv
