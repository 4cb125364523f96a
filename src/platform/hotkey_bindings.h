#pragma once

#include <QString>

namespace kv {

enum class DesktopKind;

// What a desktop's own shortcut runs to show or hide the search strip.
inline constexpr char kToggleCommand[] = "korvalen --toggle";

// The hotkey (GlobalHotkeys modifier bits, a key of the key list) spelled the ways desktops
// read it. Each is empty when the key has no name there.

// The desktop portal's preferred_trigger: "CTRL+ALT+a" (CTRL, ALT, SHIFT, LOGO, then the XKB
// key name).
QString PortalTrigger(int modifiers, int virtualKey);
// GNOME's accelerator: "<Control><Alt>a".
QString GnomeAccelerator(int modifiers, int virtualKey);
// For people: "Ctrl+Alt+A".
QString HotkeyText(int modifiers, int virtualKey);
// A line for sway's config: "bindsym Ctrl+Mod1+a exec korvalen --toggle".
QString SwayBindsymLine(int modifiers, int virtualKey);
// A line for Hyprland's config: "bind = CTRL ALT, a, exec, korvalen --toggle".
QString HyprlandBindLine(int modifiers, int virtualKey);

// How to have this desktop run kToggleCommand on the hotkey, for the hotkey dialog.
QString CommandLineGuidance(DesktopKind desktop, int modifiers, int virtualKey);

}  // namespace kv
