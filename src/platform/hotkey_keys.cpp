/*
 * Holds the fixed list of keys a hotkey may be made of and turns a key code from it into its XKB
 * name or its list text. Codes are the list's own integers: the ASCII codes of digits and capital
 * letters, 112 to 123 for F1 to F12, and 33 to 36 and 45 for the navigation keys.
 */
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
        // 111 + f maps F1 to 112 and F12 to 123, the range XkbKeyName tests.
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
    // Built once, on the first call, and shared by every later caller.
    static const std::vector<KeyListEntry> keys = BuildKeyList();
    return keys;
}

QString XkbKeyName(int virtualKey) {
    // Tests the code ranges directly instead of searching the list.
    if (virtualKey >= '0' && virtualKey <= '9') return QString(QLatin1Char(char(virtualKey)));
    if (virtualKey >= 'A' && virtualKey <= 'Z') {
        // Lowercases by offset: 'C' (67) gives "c".
        return QString(QLatin1Char(char(virtualKey - 'A' + 'a')));
    }
    if (virtualKey >= 112 && virtualKey <= 123) return QStringLiteral("F%1").arg(virtualKey - 111);
    switch (virtualKey) {
        case 33:
            return QStringLiteral("Page_Up");
        case 34:
            return QStringLiteral("Page_Down");
        case 35:
            return QStringLiteral("End");
        case 36:
            return QStringLiteral("Home");
        case 45:
            return QStringLiteral("Insert");
        default:
            return {};
    }
}

QString KeyListText(int virtualKey) {
    // Code 0 is the "[None]" entry, so it is caught here and yields empty text instead of
    // "[None]".
    if (virtualKey == 0) return {};
    for (const KeyListEntry& entry : HotkeyKeyList()) {
        if (entry.virtualKey == virtualKey) return entry.text;
    }
    return {};
}

}  // namespace kv
