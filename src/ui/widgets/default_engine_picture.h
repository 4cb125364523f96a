#pragma once

#include <QImage>
#include <QString>

namespace kv {

// The picture of an engine saved without an icon of its own: the program's own picture.
QImage DefaultEnginePicture();
// The icon blob stored for such an engine.
QString DefaultEngineIconBlob();

}  // namespace kv
