#pragma once

#include "ui/dialogs/dialog_messages.h"

#include <QDialog>

namespace kv {

class HotKey;
class HotkeyFrame;
class SettingsStore;
struct SettingsRecord;

// Asks for another hotkey when the saved one could not be registered at start-up.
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
    bool ApplyValues();

private:
    void EnableRule();
    void SwitchOffAndClose();

    SettingsRecord& record_;
    SettingsStore& settingsStore_;
    HotKey& hotKey_;
    DialogMessageSink message_;
    HotkeyFrame* hotkeyFrame_;
};

}  // namespace kv
