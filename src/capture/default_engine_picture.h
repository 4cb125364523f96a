#pragma once

#include <QImage>

namespace kv {

// The picture of an engine saved without an icon of its own: the program's own picture.
QImage DefaultEnginePicture();

}  // namespace kv
