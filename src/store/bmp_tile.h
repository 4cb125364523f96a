#pragma once

#include <QByteArray>
#include <QChar>

namespace kv {

// A 16 x 16, 24-bit bitmap file (822 bytes): a tile of one colour with a light letter on it.
// Drawn from a built-in pixel font so that no display or font is needed.
QByteArray LetterTileBmp(quint32 rgb, QChar letter);

// The icon blob stored with an engine: "lt", two zero bytes, the picture's length, the picture,
// all Base64-encoded.
QString IconBlobFromPicture(const QByteArray& pictureBytes);

}  // namespace kv
