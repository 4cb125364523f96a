#include "platform/x11/display_check.h"

#include "platform/display_platform.h"

#include <xcb/xcb.h>

namespace kv {
namespace {

bool XDisplayAnswers(const QByteArray& display) {
    xcb_connection_t* connection = xcb_connect(display.constData(), nullptr);
    const bool reachable = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    return reachable;
}

}  // namespace

bool CheckDisplay(QString* error) {
    return !ChooseDisplayPlatform(QProcessEnvironment::systemEnvironment(),
                                  {WaylandSocketAnswers, XDisplayAnswers}, error)
                .isEmpty();
}

}  // namespace kv
