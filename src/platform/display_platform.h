#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>

#include <functional>

namespace kv {

// Whether a display server answers: a Wayland compositor at a socket path, an X server at a
// DISPLAY name.
struct DisplayProbes {
    std::function<bool(const QString& socketPath)> wayland;
    std::function<bool(const QByteArray& display)> x11;
};

// The Qt platform plug-in the program will run on, picked the way Qt picks it: the list in
// QT_QPA_PLATFORM when that is set; otherwise Wayland first when the session offers it
// (WAYLAND_DISPLAY set, or XDG_SESSION_TYPE=wayland), then X. Qt moves on to the next entry when
// one cannot connect, so the first whose server answers is the one; plug-ins other than Wayland
// and X (offscreen, vnc) are taken as they are. Empty, with the reason in `error`, when none
// answers.
[[nodiscard]] QString ChooseDisplayPlatform(const QProcessEnvironment& environment,
                                            const DisplayProbes& probes, QString* error);

// Where the Wayland client library looks for the compositor: WAYLAND_DISPLAY (an absolute path,
// or a name in XDG_RUNTIME_DIR; "wayland-0" when unset). Empty when it cannot be known.
QString WaylandSocketPath(const QProcessEnvironment& environment);
// Whether something listens at this Unix socket path.
bool WaylandSocketAnswers(const QString& socketPath);

}  // namespace kv
