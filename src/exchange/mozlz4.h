#pragma once

#include <QByteArray>
#include <QString>

namespace kv {

// The most a compressed Firefox file may unpack to; its search settings are a few hundred KiB.
inline constexpr qsizetype kMozLz4MaxSize = 16 * 1024 * 1024;

// Unpacks a Firefox ".mozlz4" file: the magic "mozLz40\0", the unpacked size as 4 bytes little
// endian, then one LZ4 block. Returns why it cannot, in words for the user, or an empty text
// with the bytes in `unpacked`.
QString UnpackMozLz4(const QByteArray& file, QByteArray* unpacked);

// The file Firefox would write for `content`; the readers' tests and fuzzing make their inputs
// with it.
QByteArray PackMozLz4(const QByteArray& content);

}  // namespace kv
