/*
 * Reads and writes Firefox's mozlz4 container: an 8-byte magic, the unpacked length as 4 bytes
 * little endian, then one LZ4 block. UnpackMozLz4 checks the header and the announced size before
 * allocating anything. It then requires the block to fill exactly the announced size. PackMozLz4
 * writes the same layout with a buffer sized for the worst case.
 */
#include "exchange/mozlz4.h"

#include <QtEndian>

#include <cstring>

#include <lz4.h>

namespace kv {
namespace {

constexpr char kMagic[] = "mozLz40";  // with its terminating zero: the file's first 8 bytes
// sizeof counts the terminating zero, so the magic is 8 bytes and the header 12.
constexpr qsizetype kMagicSize = sizeof(kMagic);
constexpr qsizetype kHeaderSize = kMagicSize + 4;

}  // namespace

std::optional<QByteArray> UnpackMozLz4(const QByteArray& file, QString* error) {
    const auto refused = [error](const QString& reason) {
        if (error) *error = reason;
        return std::nullopt;
    };
    if (file.size() < kHeaderSize || !file.startsWith(QByteArray(kMagic, kMagicSize)))
        return refused(QStringLiteral("The file is not a compressed Firefox file."));
    const quint32 size = qFromLittleEndian<quint32>(file.constData() + kMagicSize);
    // Checked before allocating, so a header announcing gigabytes never makes a buffer of that
    // size.
    if (size > static_cast<quint64>(kMozLz4MaxSize))
        return refused(
            QStringLiteral("The file says it holds %1 bytes, more than Korvalen reads.").arg(size));
    const qsizetype packedSize = file.size() - kHeaderSize;
    // LZ4 takes its sizes as int, so input larger than it accepts is refused before the casts
    // below.
    if (packedSize > LZ4_MAX_INPUT_SIZE) return refused(QStringLiteral("The file is too large."));
    QByteArray buffer(static_cast<qsizetype>(size), Qt::Uninitialized);
    const int written =
        LZ4_decompress_safe(file.constData() + kHeaderSize, buffer.data(),
                            static_cast<int>(packedSize), static_cast<int>(buffer.size()));
    if (written < 0)
        return refused(QStringLiteral("The file is damaged: its data cannot be unpacked."));
    // A block that unpacks cleanly but fills less than the announced size is treated as damage.
    if (written != buffer.size())
        return refused(
            QStringLiteral("The file is damaged: it holds %1 of the %2 bytes it announces.")
                .arg(written)
                .arg(size));
    return buffer;
}

QByteArray PackMozLz4(const QByteArray& content) {
    const int bound = LZ4_compressBound(static_cast<int>(content.size()));
    QByteArray file(kHeaderSize + bound, Qt::Uninitialized);
    std::memcpy(file.data(), kMagic, kMagicSize);
    qToLittleEndian<quint32>(static_cast<quint32>(content.size()), file.data() + kMagicSize);
    const int packed = LZ4_compress_default(content.constData(), file.data() + kHeaderSize,
                                            static_cast<int>(content.size()), bound);
    // The buffer was sized by LZ4_compressBound; it is cut to the header plus the bytes actually
    // written.
    file.truncate(kHeaderSize + packed);
    return file;
}

}  // namespace kv
