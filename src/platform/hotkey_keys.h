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

// The XKB keysym name of a key in the list ("a", "7", "F5", "Page_Down"), as Wayland desktops
// spell keys in shortcuts; empty for a code that is not in the list, 0 included.
QString XkbKeyName(int virtualKey);
// Qt's key code for a key in the list (Qt::Key_A, Qt::Key_F5); 0 for a code not in it.
int QtKeyForVirtualKey(int virtualKey);
// The key's text in the list ("A", "PAGE DOWN"); empty when it is not there.
QString KeyListText(int virtualKey);
}  // namespace kv
