#pragma once

#include <QString>

#include <vector>

namespace kv {

struct KeyListEntry {
    QString text;
    int virtualKey;
};

// The keys a hotkey can be made of, in the order the key boxes list them; entry 0 is
// "[None]" with key code 0.
const std::vector<KeyListEntry>& HotkeyKeyList();

// How the hotkey reads to a user, as "Ctrl+Alt+A"; modifiers are 1 Alt, 2 Control, 4 Shift,
// 8 Win. Empty for a key that is not in the list.
QString HotkeyText(int modifiers, int virtualKey);

}  // namespace kv
