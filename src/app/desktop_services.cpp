/*
 * Picks the global-hotkey backend for the desktop session and builds the desktop services around
 * it. MakeDesktopHotkeys probes the session bus only on Wayland and lets ChooseHotkeyMechanism
 * decide. It logs that choice only on Wayland, then constructs the matching backend, with the X11
 * grab as the fallback after the switch. DesktopServices makes its hotkeys from the current
 * session in its member initialiser, before its other members.
 */
#include "app/desktop_services.h"

#include "platform/command_line_hotkeys.h"
#include "platform/dbus/hotkey_services_probe.h"
#include "platform/dbus/kglobalaccel_hotkeys.h"
#include "platform/dbus/portal_global_hotkeys.h"
#include "platform/desktop_app_id.h"
#include "platform/desktop_session.h"
#include "platform/platform_log.h"
#include "platform/x11/x11_global_hotkeys.h"

#include <QDBusConnection>

namespace kv {
namespace {

const QString kShortcutDescription = QStringLiteral("Show or hide the Korvalen search strip");
// The desktop may ask the user to confirm the shortcut before it answers.
constexpr std::chrono::seconds kPortalAnswerWait{60};

}  // namespace

std::unique_ptr<GlobalHotkeys> MakeDesktopHotkeys(const DesktopSession& session) {
    // Only a Wayland session needs the bus: elsewhere the X11 grab is used as it always was.
    HotkeyServices services;
    if (session.type == SessionType::kWayland) {
        // On other sessions `services` stays default-constructed, so ChooseHotkeyMechanism gets an
        // empty probe result.
        services = ProbeHotkeyServices(QDBusConnection::sessionBus(), QLatin1String(kDesktopAppId));
    }
    const HotkeyMechanism mechanism = ChooseHotkeyMechanism(session, services);
    if (session.type == SessionType::kWayland) {
        qCInfo(lcPlatform).noquote() << HotkeyMechanismText(mechanism);
    }
    switch (mechanism) {
        case HotkeyMechanism::kPortal:
            return std::make_unique<PortalGlobalHotkeys>(QDBusConnection::sessionBus(),
                                                         kShortcutDescription, kPortalAnswerWait);
        case HotkeyMechanism::kKGlobalAccel:
            return std::make_unique<KGlobalAccelHotkeys>(QDBusConnection::sessionBus(),
                                                         kShortcutDescription);
        case HotkeyMechanism::kCommandLine:
            return std::make_unique<CommandLineHotkeys>(session.desktop);
        case HotkeyMechanism::kX11Grab:
            break;
    }
    // kX11Grab, and any value the switch does not name, ends here with the X11 grab.
    return std::make_unique<X11GlobalHotkeys>();
}

DesktopServices::DesktopServices() : hotkeys_(MakeDesktopHotkeys(CurrentDesktopSession())) {}

}  // namespace kv
