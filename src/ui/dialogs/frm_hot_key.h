#pragma once

#include "ui/dialogs/dialog_messages.h"

#include <QDialog>

#include <functional>

class QLabel;
class QPushButton;

namespace kv {

class HotKey;
class HotkeyFrame;
class SettingsStore;
struct SettingsRecord;

// Asks a yes/no question; true for yes. Tests swap in an answer so that nothing blocks.
using DialogQuestion = std::function<bool(const QString& title, const QString& text)>;

// Asks for another hotkey when the saved one could not be registered at start-up, and names the
// mechanism the hotkey goes through. Where the desktop lets no program register one, it tells
// how to bind "korvalen --toggle" there instead and, on GNOME, offers to add that shortcut.
// Closing it with Escape or the close box keeps the hotkey switched on, so the next start tries
// again; Cancel switches it off for good.
class frmHotKey : public QDialog {
    Q_OBJECT
public:
    // `message` shows message boxes; empty means real ones.
    frmHotKey(SettingsRecord& record, SettingsStore& settingsStore, HotKey& hotKey,
              DialogMessageSink message = {}, QWidget* parent = nullptr);

    // Makes a dialog that deletes itself when closed and shows it, centred.
    static frmHotKey* ShowNew(SettingsRecord& record, SettingsStore& settingsStore, HotKey& hotKey,
                              DialogMessageSink message = {}, QWidget* parent = nullptr);

    void LoadValues();
    // False when the chosen hotkey is taken; nothing is changed then.
    [[nodiscard]] bool ApplyValues();

    // Replaces the real question box, which asks before anything is added to the desktop.
    void SetQuestion(DialogQuestion question) { question_ = std::move(question); }

private:
    void EnableRule();
    void ShowGuidance();
    void AddGnomeShortcut();
    void SwitchOffAndClose();

    SettingsRecord& record_;
    SettingsStore& settingsStore_;
    HotKey& hotKey_;
    DialogMessageSink message_;
    DialogQuestion question_;
    HotkeyFrame* hotkeyFrame_;
    QLabel* lblInfo_;
    QPushButton* cmdGnomeShortcut_ = nullptr;
};

}  // namespace kv
