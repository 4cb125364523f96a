/*
 * Spells one hotkey, given as modifier bits plus a key code from the key list, in each syntax a
 * desktop or a person reads, and builds the hotkey dialog's text for desktops where the toggle
 * command must be bound by hand. Every spelling goes through ModifierList, directly or by way of
 * Joined, so modifiers always come in Control, Alt, Shift, Win order whatever the bits.
 */
#include "platform/hotkey_bindings.h"

#include "platform/desktop_session.h"
#include "platform/global_hotkeys.h"
#include "platform/hotkey_keys.h"

#include <QStringList>

namespace kv {
namespace {

// The four modifier names in the order a desktop's syntax writes them.
struct ModifierNames {
    const char* control;
    const char* alt;
    const char* shift;
    const char* win;
};

// Each bit is tested on its own, so 0 gives an empty list and bits outside the four are ignored.
QStringList ModifierList(int modifiers, const ModifierNames& names) {
    QStringList list;
    if (modifiers & GlobalHotkeys::kControl) list << QLatin1String(names.control);
    if (modifiers & GlobalHotkeys::kAlt) list << QLatin1String(names.alt);
    if (modifiers & GlobalHotkeys::kShift) list << QLatin1String(names.shift);
    if (modifiers & GlobalHotkeys::kWin) list << QLatin1String(names.win);
    return list;
}

QString Joined(int modifiers, const ModifierNames& names, const QString& key,
               const QString& separator) {
    // A key without a name empties the whole result even when modifiers are set, which is how
    // callers learn the key cannot be spelled in that syntax.
    if (key.isEmpty()) return {};
    QStringList parts = ModifierList(modifiers, names);
    parts << key;
    return parts.join(separator);
}

}  // namespace

QString PortalTrigger(int modifiers, int virtualKey) {
    return Joined(modifiers, {"CTRL", "ALT", "SHIFT", "LOGO"}, XkbKeyName(virtualKey),
                  QStringLiteral("+"));
}

// An empty separator glues the parts together: kControl|kAlt with 'A' gives "<Control><Alt>a".
QString GnomeAccelerator(int modifiers, int virtualKey) {
    return Joined(modifiers, {"<Control>", "<Alt>", "<Shift>", "<Super>"}, XkbKeyName(virtualKey),
                  QString());
}

QString HotkeyText(int modifiers, int virtualKey) {
    // Uses the key list's own text rather than the XKB name, so 'A' reads as "A" and PAGE DOWN
    // keeps its space.
    return Joined(modifiers, {"Ctrl", "Alt", "Shift", "Super"}, KeyListText(virtualKey),
                  QStringLiteral("+"));
}

QString SwayBindsymLine(int modifiers, int virtualKey) {
    const QString combination = Joined(modifiers, {"Ctrl", "Mod1", "Shift", "Mod4"},
                                       XkbKeyName(virtualKey), QStringLiteral("+"));
    if (combination.isEmpty()) return {};
    return QStringLiteral("bindsym %1 exec %2").arg(combination, QLatin1String(kToggleCommand));
}

QString HyprlandBindLine(int modifiers, int virtualKey) {
    const QString key = XkbKeyName(virtualKey);
    if (key.isEmpty()) return {};
    // Hyprland puts the modifiers in their own field separated by spaces; with no modifiers that
    // field is empty, giving "bind = , a, exec, korvalen --toggle".
    const QString mods =
        ModifierList(modifiers, {"CTRL", "ALT", "SHIFT", "SUPER"}).join(QLatin1Char(' '));
    return QStringLiteral("bind = %1, %2, exec, %3").arg(mods, key, QLatin1String(kToggleCommand));
}

QString CommandLineGuidance(DesktopKind desktop, int modifiers, int virtualKey) {
    const QString intro =
        QStringLiteral(
            "This desktop lets no program register a hotkey. Have the desktop run "
            "\"%1\" instead:")
            .arg(QLatin1String(kToggleCommand));
    switch (desktop) {
        case DesktopKind::kGnome:
            return intro +
                   QStringLiteral(
                       "\nSettings > Keyboard > Custom Shortcuts: add one with the "
                       "command \"%1\" and the shortcut %2.")
                       .arg(QLatin1String(kToggleCommand), HotkeyText(modifiers, virtualKey));
        case DesktopKind::kSway:
            // When the key has no XKB name the appended line is empty and only the heading follows
            // the intro.
            return intro + QStringLiteral("\nAdd this line to ~/.config/sway/config:\n") +
                   SwayBindsymLine(modifiers, virtualKey);
        case DesktopKind::kHyprland:
            return intro + QStringLiteral("\nAdd this line to ~/.config/hypr/hyprland.conf:\n") +
                   HyprlandBindLine(modifiers, virtualKey);
        // KDE and any other desktop fall through to the generic text after the switch.
        case DesktopKind::kKde:
        case DesktopKind::kOther:
            break;
    }
    return intro + QStringLiteral(
                       "\nIn the desktop's keyboard settings, bind %1 to the command "
                       "\"%2\".")
                       .arg(HotkeyText(modifiers, virtualKey), QLatin1String(kToggleCommand));
}

}  // namespace kv
