#pragma once

#include <QObject>
#include <QPoint>

class QWidget;

namespace kv {

// The user's own left-button presses on a web view's page: input of the window system, which
// no page script can make up. Follows the view's drawing surface as the web engine replaces it.
class PageClickWatch : public QObject {
    Q_OBJECT
public:
    explicit PageClickWatch(QWidget* view);

signals:
    // `at` is in the view's coordinates.
    void LeftPressed(QPoint at);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Follow(QObject* child);

    QWidget* view_;
};

}  // namespace kv
