#include "platform/hotkey_keys.h"

namespace kv {
namespace {

std::vector<KeyListEntry> BuildKeyList() {
    std::vector<KeyListEntry> keys;
    keys.push_back({QStringLiteral("[None]"), 0});
    for (int digit = 0; digit <= 9; ++digit) {
        keys.push_back({QString::number(digit), '0' + digit});
    }
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        keys.push_back({QString(QLatin1Char(letter)), letter});
    }
    for (int f = 1; f <= 12; ++f) {
        keys.push_back({QStringLiteral("F%1").arg(f), 111 + f});
    }
    keys.push_back({QStringLiteral("HOME"), 36});
    keys.push_back({QStringLiteral("INSERT"), 45});
    keys.push_back({QStringLiteral("PAGE DOWN"), 34});
    keys.push_back({QStringLiteral("PAGE UP"), 33});
    keys.push_back({QStringLiteral("END"), 35});
    return keys;
}

}  // namespace

const std::vector<KeyListEntry>& HotkeyKeyList() {
    static const std::vector<KeyListEntry> keys = BuildKeyList();
    return keys;
}

QString HotkeyText(int modifiers, int virtualKey) {
    for (const KeyListEntry& key : HotkeyKeyList()) {
        if (key.virtualKey != virtualKey || virtualKey == 0) continue;
        QString text;
        if (modifiers & 2) text += QStringLiteral("Ctrl+");
        if (modifiers & 1) text += QStringLiteral("Alt+");
        if (modifiers & 4) text += QStringLiteral("Shift+");
        if (modifiers & 8) text += QStringLiteral("Win+");
        return text + key.text;
    }
    return {};
}

}  // namespace kv
