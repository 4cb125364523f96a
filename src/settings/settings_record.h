#pragma once

namespace kv {

// The program-wide settings. Windows read and assign the fields directly and then call
// SettingsStore::SaveSettings.
struct SettingsRecord {
    int frmSearchPosition =
        1;  // 0 centre, 1 right-bottom, 2 left-bottom, 3 right-top, 4 left-top, 5 custom
    int frmSearchLeft = 0;
    int frmSearchTop = 0;
    int frmSearchWidth = 225;
    bool Dockable = true;
    bool frmSearchAutoPaste = false;
    int frmEnginesWidth = 209;
    int frmEnginesHeight = 225;
    bool HotkeyEnabled = true;
    int HotkeyModifiers = 3;  // 1 Alt, 2 Control, 4 Shift, 8 Win
    int HotkeyVirtualKey = 65;
    // Kept in the per-user config file rather than the store.
    bool frmWebBrowserShowHelp = true;
};

}  // namespace kv
