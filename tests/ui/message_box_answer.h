#pragma once

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <functional>
#include <optional>

namespace kvtest {

// What a modal message box showed.
struct ShownMessageBox {
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString title;
    QString text;
    // How the box's text label renders its text.
    Qt::TextFormat format = Qt::AutoText;
};

// Runs `open`, which shows a modal message box, and presses `answer` in that box as soon as it
// is up. Gives what the box showed, or nothing when no box came up.
inline std::optional<ShownMessageBox> AnswerMessageBox(const std::function<void()>& open,
                                                       QMessageBox::StandardButton answer) {
    std::optional<ShownMessageBox> shown;
    QTimer watch;
    watch.setInterval(5);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible() || !box->button(answer)) return;
        watch.stop();
        const auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        shown = ShownMessageBox{box->icon(), box->windowTitle(), label ? label->text() : QString(),
                                label ? label->textFormat() : Qt::AutoText};
        box->button(answer)->click();
    });
    watch.start();
    open();
    return shown;
}

}  // namespace kvtest
