#pragma once

#include "platform/hotkey_mechanism.h"

#include <QObject>

namespace kv {

// System-wide key combinations, registered by an ID of the caller's choosing.
// Modifiers are a bit set: 1 Alt, 2 Control, 4 Shift, 8 Win. Keys are Windows virtual-key
// codes (48-57 digits, 65-90 letters, 112-123 F1-F12, 33-36 and 45 the navigation keys).
class GlobalHotkeys : public QObject {
    Q_OBJECT
public:
    enum Modifier { kAlt = 1, kControl = 2, kShift = 4, kWin = 8 };
    static constexpr int kAllModifiers = kAlt | kControl | kShift | kWin;

    using QObject::QObject;
    ~GlobalHotkeys() override;

    // False when the combination is taken (by another program or another ID), when the ID is
    // already in use, or when the key cannot be registered at all (a key code of 0, say).
    // A failed Grab holds nothing.
    [[nodiscard]] virtual bool Grab(int id, int modifiers, int virtualKey) = 0;
    // False when the ID is not registered or the system refused.
    [[nodiscard]] virtual bool Ungrab(int id) = 0;
    // How the combinations reach the program; the hotkey dialog names it. A backend whose
    // desktop refused it reports the mechanism the user is left with.
    virtual HotkeyMechanism Mechanism() const = 0;
    // Whether the desktop's shortcut service refused or cancelled the last request. Mechanism()
    // then names the command line, yet the next Grab asks the service again.
    virtual bool ServiceRefused() const { return false; }

signals:
    void Pressed(int id);
};

}  // namespace kv
