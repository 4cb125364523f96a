#pragma once

#include <QChar>
#include <QImage>
#include <QString>

namespace kv {

// A 16 x 16 tile of one colour with a light letter on it, drawn from a built-in pixel font so
// that no display or font is needed.
QImage LetterTile(quint32 rgb, QChar letter);

// The icon blob of a letter tile.
QString LetterTileIcon(quint32 rgb, QChar letter);

}  // namespace kv
