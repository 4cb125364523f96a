/*
 * Holds small helpers for the fixed-size dialogs: placing a button, centring a dialog, and showing
 * a dialog that deletes itself.
 */
#include "ui/dialogs/fixed_dialog.h"

#include <QDialog>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>

namespace kv {

QPushButton* NewDialogButton(const QString& caption, const QString& name, const QRect& place,
                             QWidget* parent) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setGeometry(place);
    // Without this, a button that takes the focus would become the default and take Enter from the
    // dialog's chosen default.
    button->setAutoDefault(false);
    return button;
}

void CenterOnScreen(QDialog* dialog) {
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        dialog->move(screen->availableGeometry().center() - dialog->rect().center());
    }
}

void ShowOwnedDialog(QDialog* dialog) {
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

}  // namespace kv
