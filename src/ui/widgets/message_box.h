#pragma once

#include <QMessageBox>
#include <QString>

class QWidget;

namespace kv {

// Shows a modal message box and gives the button that closed it. Title and text are shown as
// they stand, never as markup: they carry engine names, search templates and addresses that
// come from the store or from web pages.
QMessageBox::StandardButton ShowMessageBox(
    QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text,
    QMessageBox::StandardButtons buttons = QMessageBox::Ok,
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);

}  // namespace kv
