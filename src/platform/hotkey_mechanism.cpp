/*
 * Picks how the hotkey reaches the program from the session type and the session bus services, and
 * names each choice for the hotkey dialog.
 */
#include "platform/hotkey_mechanism.h"

#include "platform/desktop_session.h"

namespace kv {

HotkeyMechanism ChooseHotkeyMechanism(const DesktopSession& session,
                                      const HotkeyServices& services) {
    // Any type other than Wayland, including one that could not be determined, takes the X11 grab
    // without looking at the services.
    if (session.type != SessionType::kWayland) return HotkeyMechanism::kX11Grab;
    if (services.portalShortcuts) return HotkeyMechanism::kPortal;
    // The portal wins even on KDE; KDE's service counts only on KDE.
    if (session.desktop == DesktopKind::kKde && services.kGlobalAccel) {
        return HotkeyMechanism::kKGlobalAccel;
    }
    return HotkeyMechanism::kCommandLine;
}

QString HotkeyMechanismText(HotkeyMechanism mechanism) {
    switch (mechanism) {
        case HotkeyMechanism::kX11Grab:
            return QStringLiteral("Hotkey through: X11 key grab");
        case HotkeyMechanism::kPortal:
            return QStringLiteral("Hotkey through: desktop portal global shortcuts");
        case HotkeyMechanism::kKGlobalAccel:
            return QStringLiteral("Hotkey through: KDE global shortcuts");
        case HotkeyMechanism::kCommandLine:
            return QStringLiteral(
                "Hotkey through: the desktop's own shortcut running "
                "\"korvalen --toggle\"");
    }
    // Reached only by a value outside the enumerators.
    return {};
}

}  // namespace kv
