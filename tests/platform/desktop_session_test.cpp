/*
 * Table tests for DetectDesktopSession, which reads the session type and desktop from a process
 * environment. They also cover ChooseHotkeyMechanism, which picks a hotkey method from that
 * session and from the services found on the bus. Each case carries a description or its enum
 * values, which SCOPED_TRACE reports when a check fails.
 */
#include "platform/desktop_session.h"
#include "platform/hotkey_mechanism.h"
#include "support/process_environment.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>

namespace kv {
namespace {

using kvtest::EnvironmentOf;

// For the session type, XDG_SESSION_TYPE decides when it says wayland or x11, even if a socket for
// the other kind is set. When it says tty or is missing, WAYLAND_DISPLAY gives Wayland and DISPLAY
// alone gives X11. With nothing set, or only empty values, the type is unknown.
TEST(DesktopSession, ReadsTheSessionTypeAndDesktopFromTheEnvironment) {
    struct Case {
        const char* what;
        QProcessEnvironment environment;
        SessionType type;
        DesktopKind desktop;
    };
    using S = SessionType;
    using D = DesktopKind;
    // XDG_CURRENT_DESKTOP is a colon-separated list, and matching ignores case and surrounding
    // blanks. The first known entry wins: in "pop::KDE:GNOME", pop and the empty entry are
    // skipped, so KDE is chosen. Unlisted desktops such as XFCE give kOther.
    const Case cases[] = {
        {"GNOME on Wayland",
         EnvironmentOf({{"XDG_SESSION_TYPE", "wayland"},
                        {"XDG_CURRENT_DESKTOP", "GNOME"},
                        {"WAYLAND_DISPLAY", "wayland-0"},
                        {"DISPLAY", ":0"}}),
         S::kWayland, D::kGnome},
        {"Ubuntu's GNOME",
         EnvironmentOf({{"XDG_SESSION_TYPE", "wayland"}, {"XDG_CURRENT_DESKTOP", "ubuntu:GNOME"}}),
         S::kWayland, D::kGnome},
        {"GNOME on Xorg: the declared type wins over a Wayland socket",
         EnvironmentOf({{"XDG_SESSION_TYPE", "x11"},
                        {"XDG_CURRENT_DESKTOP", "GNOME"},
                        {"WAYLAND_DISPLAY", "wayland-0"},
                        {"DISPLAY", ":0"}}),
         S::kX11, D::kGnome},
        {"Plasma", EnvironmentOf({{"XDG_SESSION_TYPE", "wayland"}, {"XDG_CURRENT_DESKTOP", "KDE"}}),
         S::kWayland, D::kKde},
        {"sway started from a tty",
         EnvironmentOf({{"XDG_SESSION_TYPE", "tty"},
                        {"XDG_CURRENT_DESKTOP", "sway"},
                        {"WAYLAND_DISPLAY", "wayland-1"}}),
         S::kWayland, D::kSway},
        {"Hyprland, no session type",
         EnvironmentOf({{"XDG_CURRENT_DESKTOP", "Hyprland"}, {"WAYLAND_DISPLAY", "wayland-1"}}),
         S::kWayland, D::kHyprland},
        {"case and blanks do not matter",
         EnvironmentOf({{"XDG_SESSION_TYPE", " Wayland "}, {"XDG_CURRENT_DESKTOP", "gnome"}}),
         S::kWayland, D::kGnome},
        {"first known entry of the list decides",
         EnvironmentOf(
             {{"XDG_SESSION_TYPE", "wayland"}, {"XDG_CURRENT_DESKTOP", "pop::KDE:GNOME"}}),
         S::kWayland, D::kKde},
        {"an X server only", EnvironmentOf({{"DISPLAY", ":99"}}), S::kX11, D::kOther},
        {"XFCE on X11",
         EnvironmentOf({{"XDG_SESSION_TYPE", "x11"}, {"XDG_CURRENT_DESKTOP", "XFCE"}}), S::kX11,
         D::kOther},
        {"nothing at all", QProcessEnvironment(), S::kUnknown, D::kOther},
        {"empty values",
         EnvironmentOf({{"XDG_SESSION_TYPE", ""},
                        {"WAYLAND_DISPLAY", ""},
                        {"DISPLAY", ""},
                        {"XDG_CURRENT_DESKTOP", ""}}),
         S::kUnknown, D::kOther},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const DesktopSession session = DetectDesktopSession(c.environment);
        EXPECT_EQ(session.type, c.type);
        EXPECT_EQ(session.desktop, c.desktop);
    }
}

// Outside Wayland, including an unknown session type, the X11 grab is chosen whatever the services
// are. On Wayland the portal comes first. kglobalaccel is used only on KDE, and the command line
// is the last resort.
TEST(HotkeyMechanismChoice, KeepsTheX11GrabOffWaylandAndFallsBackInOrder) {
    struct Case {
        DesktopSession session;
        HotkeyServices services;
        HotkeyMechanism expected;
    };
    using S = SessionType;
    using D = DesktopKind;
    using M = HotkeyMechanism;
    const Case cases[] = {
        {{S::kX11, D::kGnome}, {true, true}, M::kX11Grab},
        {{S::kUnknown, D::kOther}, {true, false}, M::kX11Grab},
        {{S::kWayland, D::kGnome}, {true, false}, M::kPortal},
        {{S::kWayland, D::kKde}, {true, true}, M::kPortal},
        {{S::kWayland, D::kKde}, {false, true}, M::kKGlobalAccel},
        // KDE's service on another desktop is a leftover, not that desktop's shortcuts.
        {{S::kWayland, D::kSway}, {false, true}, M::kCommandLine},
        {{S::kWayland, D::kGnome}, {false, false}, M::kCommandLine},
        {{S::kWayland, D::kKde}, {false, false}, M::kCommandLine},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.session.desktop));
        SCOPED_TRACE(static_cast<int>(c.session.type));
        EXPECT_EQ(ChooseHotkeyMechanism(c.session, c.services), c.expected);
    }
}

}  // namespace
}  // namespace kv
