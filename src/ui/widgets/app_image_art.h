#pragma once

#include <QByteArray>

namespace kv {

// The vector source of picture `number` (a complete SVG document on a 16 x 16 grid), or an
// empty array when there is no such picture.
QByteArray AppImageSvg(int number);

}  // namespace kv
