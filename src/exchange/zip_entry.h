#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace kv {

// One file of a zip archive (a program's resource archive, for one), read without unpacking
// the rest: the archive's central directory is looked up, and the entry, stored or deflated,
// is unpacked and checked against its CRC. Nothing, with why in words for the user in *error,
// when the archive cannot be read, has no such entry, or the entry unpacks to more than
// `maxSize` bytes.
[[nodiscard]] std::optional<QByteArray> ReadZipEntry(const QString& archivePath,
                                                     const QString& entryName, qsizetype maxSize,
                                                     QString* error);

}  // namespace kv
