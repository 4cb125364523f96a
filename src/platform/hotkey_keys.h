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

}  // namespace kv
