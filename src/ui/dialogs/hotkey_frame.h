#pragma once

#include "ui/dialogs/dialog_messages.h"

#include <QGroupBox>

class QCheckBox;
class QComboBox;
class QLabel;

namespace kv {

class HotKey;
struct SettingsRecord;

// The program shows its search window with hotkey ID 1.
inline constexpr int kSearchHotkeyId = 1;

// "Use hotkey to show search window": the on/off box, the four modifier boxes and the key
// list that both the settings dialog and the hotkey dialog hold.
class HotkeyFrame : public QGroupBox {
    Q_OBJECT
public:
    explicit HotkeyFrame(QWidget* parent = nullptr);

    // Shows the record's hotkey. A key code of 0 or less becomes 83 (S) in the record, unsaved.
    void LoadValues(SettingsRecord& record);
    // The modifiers and the key are usable exactly while the hotkey is switched on.
    void ApplyEnableRule();

    // Registers the chosen combination under ID 1 in place of the record's one and writes it
    // into the record (unsaved). When the combination is taken the user is told, the previous
    // one is registered again when it was on, the record stays as it was and the result is
    // false. Where the desktop's own shortcut stands in for the hotkey nothing is registered:
    // the record takes the combination and a GNOME shortcut the user added follows it.
    [[nodiscard]] bool ApplyValues(SettingsRecord& record, HotKey& hotKey,
                                   const DialogMessageSink& message);

    bool HotkeyChecked() const;
    int Modifiers() const;
    int VirtualKey() const;

    QCheckBox* chkHotkey() const { return chkHotkey_; }

signals:
    // The user switched the hotkey, a modifier or the key.
    void Changed();

private:
    void StoreValues(SettingsRecord& record, const DialogMessageSink& message) const;

    QCheckBox* chkHotkey_;
    QCheckBox* chkControl_;
    QCheckBox* chkShift_;
    QCheckBox* chkAlt_;
    QCheckBox* chkWin_;
    QLabel* lblPlus_;
    QComboBox* cmbKey_;
};

}  // namespace kv
