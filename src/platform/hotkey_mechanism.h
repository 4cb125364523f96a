#pragma once

#include <QString>

namespace kv {

struct DesktopSession;

// How the program's hotkey reaches it.
enum class HotkeyMechanism {
    kX11Grab,       // a key grab on the X server
    kPortal,        // the desktop portal's global shortcuts
    kKGlobalAccel,  // KDE's global shortcut service
    kCommandLine,   // none: the desktop runs "korvalen --toggle" on a key the user binds there
};

// What the session bus offers for global shortcuts.
struct HotkeyServices {
    bool portalShortcuts = false;
    bool kGlobalAccel = false;
};

// The X11 grab in an X11 session (and where the session cannot be told, as always); in a
// Wayland session, where a grab only sees keys while an X11 window has focus, the portal,
// then KDE's service on KDE, then the command line.
HotkeyMechanism ChooseHotkeyMechanism(const DesktopSession& session,
                                      const HotkeyServices& services);

// The mechanism as the hotkey dialog names it.
QString HotkeyMechanismText(HotkeyMechanism mechanism);

}  // namespace kv
