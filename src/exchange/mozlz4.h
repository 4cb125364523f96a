#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace kv {

// The most a compressed Firefox file may unpack to; its search settings are a few hundred KiB.
inline constexpr qsizetype kMozLz4MaxSize = 16 * 1024 * 1024;

// Unpacks a Firefox ".mozlz4" file: the magic "mozLz40\0", the unpacked size as 4 bytes little
// endian, then one LZ4 block. The unpacked bytes; nothing, with why in words for the user in
// *error, when it cannot.
[[nodiscard]] std::optional<QByteArray> UnpackMozLz4(const QByteArray& file, QString* error);

// The file Firefox would write for `content`; the readers' tests and fuzzing make their inputs
// with it.
QByteArray PackMozLz4(const QByteArray& content);

}  // namespace kv
