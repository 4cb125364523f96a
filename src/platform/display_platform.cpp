/*
 * Predicts which Qt platform plug-in the program will run on, so that a missing display can be
 * reported with a reason. ChooseDisplayPlatform builds its list of candidates from QT_QPA_PLATFORM
 * or from the session variables and asks Answers about each in turn. Answers checks xcb and
 * wayland* entries through the DisplayProbes the caller supplies. WaylandSocketPath and
 * WaylandSocketAnswers give the socket location and a connect-based check that a caller can use as
 * the Wayland probe.
 */
#include "platform/display_platform.h"

#include <QFile>
#include <QStringList>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

namespace kv {
namespace {

const QString kWaylandDisplay = QStringLiteral("WAYLAND_DISPLAY");
const QString kXDisplay = QStringLiteral("DISPLAY");

// "xcb:arguments" names the plug-in "xcb".
QString PluginOf(const QString& entry) {
    // Example: "wayland-egl:x" gives "wayland-egl", which the startsWith check below still treats
    // as Wayland.
    return entry.section(QLatin1Char(':'), 0, 0).trimmed();
}

// Whether the plug-in's display server answers; `why` says what is missing when it does not.
bool Answers(const QString& plugin, const QProcessEnvironment& environment,
             const DisplayProbes& probes, QString* why) {
    if (plugin == QLatin1String("xcb")) {
        const QString display = environment.value(kXDisplay);
        if (display.isEmpty()) {
            *why = QStringLiteral("DISPLAY is not set");
            return false;
        }
        if (!probes.x11(display.toLocal8Bit())) {
            *why = QStringLiteral("cannot open the X display \"%1\"").arg(display);
            return false;
        }
        return true;
    }
    if (plugin.startsWith(QLatin1String("wayland"))) {
        // A connection the session handed down already open.
        if (environment.contains(QStringLiteral("WAYLAND_SOCKET"))) return true;
        const QString socket = WaylandSocketPath(environment);
        if (socket.isEmpty()) {
            *why = QStringLiteral("no Wayland display: XDG_RUNTIME_DIR is not set");
            return false;
        }
        if (!probes.wayland(socket)) {
            *why = QStringLiteral("cannot reach the Wayland display at \"%1\"").arg(socket);
            return false;
        }
        return true;
    }
    // Any other plug-in is taken as answering, with no probe.
    return true;
}

}  // namespace

QString ChooseDisplayPlatform(const QProcessEnvironment& environment, const DisplayProbes& probes,
                              QString* error) {
    QStringList candidates;
    QStringList reasons;
    const QString chosen = environment.value(QStringLiteral("QT_QPA_PLATFORM"));
    if (!chosen.isEmpty()) {
        // Entries separated by ';' are tried in the order given, and empty ones are skipped; e.g.
        // "wayland;xcb".
        candidates = chosen.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    } else {
        // Qt's own order; its default plug-in on Linux is X, whether DISPLAY is set or not.
        if (environment.contains(kWaylandDisplay) ||
            environment.value(QStringLiteral("XDG_SESSION_TYPE")) == QLatin1String("wayland")) {
            candidates << QStringLiteral("wayland");
        } else {
            // Recorded so that the final error explains why Wayland was not among the candidates.
            reasons << QStringLiteral("WAYLAND_DISPLAY is not set");
        }
        candidates << QStringLiteral("xcb");
    }
    for (const QString& candidate : candidates) {
        QString why;
        if (Answers(PluginOf(candidate), environment, probes, &why)) return candidate;
        reasons << why;
    }
    // Candidates that fail for the same reason, such as "xcb;xcb", are reported once.
    reasons.removeDuplicates();
    if (error) {
        *error = QStringLiteral("no display (%1). Start Korvalen inside a desktop session.")
                     .arg(reasons.join(QStringLiteral("; ")));
    }
    // An empty name means failure; `error` may be null when the caller wants no text.
    return {};
}

QString WaylandSocketPath(const QProcessEnvironment& environment) {
    // Example: with WAYLAND_DISPLAY unset and XDG_RUNTIME_DIR=/run/user/1000, the result is
    // "/run/user/1000/wayland-0".
    const QString name = environment.value(kWaylandDisplay, QStringLiteral("wayland-0"));
    if (name.startsWith(QLatin1Char('/'))) return name;
    const QString runtime = environment.value(QStringLiteral("XDG_RUNTIME_DIR"));
    if (runtime.isEmpty()) return {};
    return runtime + QLatin1Char('/') + name;
}

bool WaylandSocketAnswers(const QString& socketPath) {
    const QByteArray path = QFile::encodeName(socketPath);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The address was zero-filled, so a path shorter than sun_path keeps its terminating zero; a
    // path of that size or longer, and an empty one, are rejected.
    if (path.isEmpty() || static_cast<size_t>(path.size()) >= sizeof(address.sun_path)) {
        return false;
    }
    std::memcpy(address.sun_path, path.constData(), static_cast<size_t>(path.size()));
    // Only whether connect succeeds matters, so the socket is closed at once. SOCK_CLOEXEC keeps
    // it from leaking into a program started meanwhile.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    const bool answered =
        ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    ::close(fd);
    return answered;
}

}  // namespace kv
