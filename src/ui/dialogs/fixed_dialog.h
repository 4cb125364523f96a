#pragma once

#include <QString>
#include <Qt>

class QDialog;
class QPushButton;
class QRect;
class QWidget;

namespace kv {

// Window flags of a dialog with a title bar and a close box only, fixed in size.
inline constexpr Qt::WindowFlags kFixedDialogFlags =
    Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
    Qt::MSWindowsFixedSizeDialogHint;

// A push button at a fixed place that does not become the default on focus.
QPushButton* NewDialogButton(const QString& caption, const QString& name, const QRect& place,
                             QWidget* parent);
// Puts the dialog in the middle of the primary screen's work area.
void CenterOnScreen(QDialog* dialog);
// Shows a dialog that deletes itself when closed, in front and with the focus.
void ShowOwnedDialog(QDialog* dialog);

}  // namespace kv
