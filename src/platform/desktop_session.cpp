#include "platform/desktop_session.h"

#include <QStringList>

namespace kv {
namespace {

SessionType DetectType(const QProcessEnvironment& environment) {
    const QString declared =
        environment.value(QStringLiteral("XDG_SESSION_TYPE")).trimmed().toLower();
    if (declared == QLatin1String("wayland")) return SessionType::kWayland;
    if (declared == QLatin1String("x11")) return SessionType::kX11;
    // Unset, "tty" or "unspecified": a program started from a terminal or a script in a
    // desktop still finds the display it is meant to use.
    if (!environment.value(QStringLiteral("WAYLAND_DISPLAY")).isEmpty()) {
        return SessionType::kWayland;
    }
    if (!environment.value(QStringLiteral("DISPLAY")).isEmpty()) return SessionType::kX11;
    return SessionType::kUnknown;
}

DesktopKind DesktopNamed(const QString& name) {
    struct Known {
        const char* name;
        DesktopKind kind;
    };
    static const Known known[] = {
        {"gnome", DesktopKind::kGnome},
        {"gnome-classic", DesktopKind::kGnome},
        {"gnome-flashback", DesktopKind::kGnome},
        {"kde", DesktopKind::kKde},
        {"sway", DesktopKind::kSway},
        {"hyprland", DesktopKind::kHyprland},
    };
    for (const Known& entry : known) {
        if (name.compare(QLatin1String(entry.name), Qt::CaseInsensitive) == 0) return entry.kind;
    }
    return DesktopKind::kOther;
}

DesktopKind DetectDesktop(const QProcessEnvironment& environment) {
    // Distributions put their own name first ("ubuntu:GNOME", "pop:GNOME"): the first entry
    // we know decides.
    const QStringList names = environment.value(QStringLiteral("XDG_CURRENT_DESKTOP"))
                                  .split(QLatin1Char(':'), Qt::SkipEmptyParts);
    for (const QString& name : names) {
        const DesktopKind kind = DesktopNamed(name.trimmed());
        if (kind != DesktopKind::kOther) return kind;
    }
    return DesktopKind::kOther;
}

}  // namespace

DesktopSession DetectDesktopSession(const QProcessEnvironment& environment) {
    return {DetectType(environment), DetectDesktop(environment)};
}

DesktopSession CurrentDesktopSession() {
    return DetectDesktopSession(QProcessEnvironment::systemEnvironment());
}

}  // namespace kv
