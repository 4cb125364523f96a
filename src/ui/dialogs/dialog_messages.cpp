#include "ui/dialogs/dialog_messages.h"

#include <QPointer>
#include <QWidget>

namespace kv {

DialogMessageSink MessageBoxSink(QWidget* parent) {
    QPointer<QWidget> owner(parent);
    return [owner](QMessageBox::Icon icon, const QString& title, const QString& text) {
        QMessageBox box(icon, title, text, QMessageBox::Ok, owner.data());
        box.exec();
    };
}

}  // namespace kv
