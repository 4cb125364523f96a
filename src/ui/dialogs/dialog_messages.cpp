/*
 * Makes the sink that shows real message boxes.
 */
#include "ui/dialogs/dialog_messages.h"

#include "ui/widgets/message_box.h"

#include <QPointer>
#include <QWidget>

namespace kv {

DialogMessageSink MessageBoxSink(QWidget* parent) {
    // If the parent is deleted first, QPointer yields null instead of a dangling parent.
    QPointer<QWidget> owner(parent);
    return [owner](QMessageBox::Icon icon, const QString& title, const QString& text) {
        ShowMessageBox(owner.data(), icon, title, text);
    };
}

}  // namespace kv
