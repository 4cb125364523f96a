#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

class QLabel;
class QTimer;

namespace kv {

// A balloon with a title and a text, shown over another widget, centred on it. It follows
// that widget when its window moves or it changes size, sizes itself to its text, hides itself
// after a given time and when clicked, and can be hidden on request.
class InfoTip : public QWidget {
    Q_OBJECT
public:
    explicit InfoTip(QWidget* owner);

    // Shows the balloon over `over` for `durationMs` milliseconds (0 or less: until hidden).
    void ShowOver(QWidget* over, const QString& title, const QString& text, int durationMs);
    void HideTip();

    QString Title() const;
    QString Text() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void Follow(QWidget* over);
    void Place();

    QLabel* title_ = nullptr;
    QLabel* text_ = nullptr;
    QTimer* timer_ = nullptr;
    QPointer<QWidget> over_;
    QPointer<QWidget> followedWindow_;
};

}  // namespace kv
