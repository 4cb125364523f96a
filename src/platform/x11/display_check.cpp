/*
 * Before Qt starts, tries whether the X display can be opened and, when it cannot, fills *error
 * with the reason. The check applies only when Qt would use xcb.
 */
#include "platform/x11/display_check.h"

#include <xcb/xcb.h>

namespace kv {

bool CheckDisplay(QString* error) {
    const QString platform = qEnvironmentVariable("QT_QPA_PLATFORM");
    // Any other platform, such as wayland, passes without a check.
    if (!platform.isEmpty() && !platform.startsWith(QLatin1String("xcb"))) return true;
    const QByteArray display = qgetenv("DISPLAY");
    if (display.isEmpty()) {
        *error = QStringLiteral(
            "no X display: DISPLAY is not set. Start Korvalen inside a "
            "desktop session.");
        return false;
    }
    // xcb_connect returns an error connection rather than null, so it is disconnected either way.
    xcb_connection_t* connection = xcb_connect(display.constData(), nullptr);
    const bool reachable = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    if (!reachable) {
        *error = QStringLiteral("cannot open the X display \"%1\".")
                     .arg(QString::fromLocal8Bit(display));
    }
    return reachable;
}

}  // namespace kv
