#pragma once

#include <QIcon>
#include <QImage>
#include <QList>

namespace kv {

// The sizes of the tray's picture rendered at build time, as notification areas ask for them.
QList<int> TrayIconSizes();

// The picture rendered at build time at size x size pixels; a null image for other sizes.
QImage BuiltTrayPicture(int size);

// The program's picture for the tray: the pictures rendered at build time where a size is
// among them, so painting the tray at start-up neither parses nor draws the vector source;
// any other size, and the disabled look, are drawn from the source as everywhere else.
QIcon TrayIcon();

}  // namespace kv
