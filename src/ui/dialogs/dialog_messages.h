#pragma once

#include <QMessageBox>
#include <QString>

#include <functional>

class QWidget;

namespace kv {

// Shows a message box for a dialog. Tests swap in a recorder so that nothing blocks.
using DialogMessageSink =
    std::function<void(QMessageBox::Icon icon, const QString& title, const QString& text)>;

// The real thing: a modal box with an OK button over `parent`.
DialogMessageSink MessageBoxSink(QWidget* parent);

}  // namespace kv
