#pragma once

#include <QProcessEnvironment>

namespace kv {

enum class SessionType { kUnknown, kX11, kWayland };
enum class DesktopKind { kOther, kGnome, kKde, kSway, kHyprland };

struct DesktopSession {
    SessionType type = SessionType::kUnknown;
    DesktopKind desktop = DesktopKind::kOther;
};

// The kind of log-in session and desktop the program runs in, read from the environment the
// session manager sets: XDG_SESSION_TYPE first, WAYLAND_DISPLAY and DISPLAY where that is
// missing or says neither, and XDG_CURRENT_DESKTOP (a colon list such as "ubuntu:GNOME").
DesktopSession DetectDesktopSession(const QProcessEnvironment& environment);
DesktopSession CurrentDesktopSession();

}  // namespace kv
