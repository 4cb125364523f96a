#pragma once

#include "platform/hotkey_mechanism.h"

#include <QObject>

namespace kv {

class GlobalHotkeys;

// The program's hotkey control: registers combinations under IDs with the system backend
// and reports presses, unless paused.
class HotKey : public QObject {
    Q_OBJECT
public:
    explicit HotKey(GlobalHotkeys& backend, QObject* parent = nullptr);

    // True when the combination is now registered under the ID.
    [[nodiscard]] bool AddHotkey(int id, int modifiers, int virtualKey);
    // True when the ID was registered and is now free.
    [[nodiscard]] bool DeleteHotkey(int id);
    // Deletes the ID and, only when that worked, registers the new combination under it.
    // False when either step failed (after a failed Add the ID is left unregistered).
    [[nodiscard]] bool UpdateHotkey(int id, int modifiers, int virtualKey);
    HotkeyMechanism Mechanism() const;
    // The command line is the hotkey because this desktop offers no service for one, not because
    // a service refused it: the user binds "korvalen --toggle" in the desktop's own settings.
    bool LeftToTheDesktop() const;

    // While paused, presses are swallowed without HotkeyPressed.
    bool Pause() const { return pause_; }
    void SetPause(bool pause) { pause_ = pause; }

signals:
    void HotkeyPressed(int id);

private:
    GlobalHotkeys& backend_;
    bool pause_ = false;
};

}  // namespace kv
