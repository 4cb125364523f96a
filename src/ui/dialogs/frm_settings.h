#pragma once

#include "ui/dialogs/dialog_messages.h"

#include <QDialog>
#include <QString>

class QCheckBox;
class QPlainTextEdit;
class QRadioButton;

namespace kv {

class HotKey;
class HotkeyFrame;
class SettingsStore;
struct SettingsRecord;

// The settings dialog: start at log-on, the search window's docking and auto paste, and the
// global hotkey. Modeless; every opening reads the settings afresh.
class frmSettings : public QDialog {
    Q_OBJECT
public:
    // `executablePath` is what the log-on start entry runs. `message` shows message boxes;
    // empty means real ones.
    frmSettings(SettingsRecord& record, SettingsStore& settingsStore, HotKey& hotKey,
                QString executablePath, DialogMessageSink message = {}, QWidget* parent = nullptr);

    // Makes a dialog that deletes itself when closed and shows it, centred.
    static frmSettings* ShowNew(SettingsRecord& record, SettingsStore& settingsStore,
                                HotKey& hotKey, QString executablePath,
                                DialogMessageSink message = {}, QWidget* parent = nullptr);

    // Shows the window rule the user adds to the compositor's config where the compositor, not
    // the program, places the search strip (sway, Hyprland).
    void ShowCompositorRule(const QString& compositor, const QString& rule);
    // Empty while none is shown.
    QString CompositorRule() const;

    void LoadValues();
    // False when the chosen hotkey is taken; nothing is changed then.
    [[nodiscard]] bool ApplyValues();

private:
    void ApplyAutostart();
    void Report(const QString& text);

    SettingsRecord& record_;
    SettingsStore& settingsStore_;
    HotKey& hotKey_;
    QString executablePath_;
    DialogMessageSink message_;

    QRadioButton* optAutoStart_[3];
    QCheckBox* chkDockable_;
    QCheckBox* chkAutoPaste_;
    HotkeyFrame* hotkeyFrame_;
    QPlainTextEdit* txtCompositorRule_ = nullptr;
};

}  // namespace kv
