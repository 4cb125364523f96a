/*
 * Reads one named entry from a zip archive by walking its structures from the end. ReadZipEntry
 * builds a ZipReader for a single Read. Read opens the file and calls Find, which scans the tail
 * for the end record, reads the central directory and returns the matching entry's method, sizes,
 * CRC and local header offset. Unpack reads the local header to reach the data, copies or inflates
 * it, and checks its size and CRC. Every failure goes through Fail, which logs it, fills *error
 * when given, and returns nullopt.
 */
#include "exchange/zip_entry.h"

#include "exchange/exchange_log.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <zlib.h>

namespace kv {
namespace {

constexpr quint32 kEndOfDirectorySignature = 0x06054b50;
constexpr quint32 kDirectoryEntrySignature = 0x02014b50;
constexpr quint32 kLocalHeaderSignature = 0x04034b50;
// Fixed part of each record. Names, extra fields and comments follow it, and their lengths are
// added from the record's length fields.
constexpr qsizetype kEndOfDirectorySize = 22;
constexpr qsizetype kDirectoryEntrySize = 46;
constexpr qsizetype kLocalHeaderSize = 30;
// The end record may be followed by a comment of up to 64 KiB.
constexpr qsizetype kMaxCommentSize = 0xffff;
// The two compression methods accepted; any other method is refused in Unpack.
constexpr quint16 kStored = 0;
constexpr quint16 kDeflated = 8;

// Zip fields are little-endian. The caller must have at least 2 bytes (U16) or 4 bytes (U32)
// readable at `at`.
quint16 U16(const char* at) {
    return qFromLittleEndian<quint16>(at);
}
quint32 U32(const char* at) {
    return qFromLittleEndian<quint32>(at);
}

// Fields copied from a central directory entry. localHeader already includes shift_, so it is a
// position in the file itself.
struct Entry {
    quint16 method = 0;
    quint32 crc = 0;
    quint32 packedSize = 0;
    quint32 size = 0;
    qint64 localHeader = 0;
};

class ZipReader {
public:
    ZipReader(const QString& path, QString* error) : file_(path), error_(error) {}

    std::optional<QByteArray> Read(const QString& name, qsizetype maxSize) {
        if (!file_.open(QIODevice::ReadOnly))
            return Fail(QStringLiteral("The file %1 cannot be read: %2")
                            .arg(QFileInfo(file_).fileName(), file_.errorString()));
        const std::optional<Entry> entry = Find(name.toUtf8());
        if (!entry) return std::nullopt;
        // Both limits are checked from the directory's claims before any data is read, so an
        // oversized entry is refused without allocating for it. Unpack then verifies the claims
        // against the bytes.
        if (entry->size > static_cast<quint64>(maxSize) ||
            entry->packedSize > static_cast<quint64>(file_.size()))
            return Fail(QStringLiteral("%1 in %2 is larger than Korvalen reads.")
                            .arg(name, QFileInfo(file_).fileName()));
        return Unpack(*entry, name);
    }

private:
    // Returning nullopt_t lets each branch write `return Fail(...)`, whatever optional type it
    // returns.
    std::nullopt_t Fail(const QString& reason) {
        qCWarning(lcExchange) << "Zip archive" << file_.fileName() << ":" << reason;
        if (error_) *error_ = reason;
        return std::nullopt;
    }
    std::nullopt_t Damaged() {
        return Fail(QStringLiteral("The file %1 is not a zip archive Korvalen can read.")
                        .arg(QFileInfo(file_).fileName()));
    }

    QByteArray ReadAt(qint64 offset, qint64 size) {
        // A bad offset or failed seek gives an empty array. Callers detect this and short reads by
        // comparing sizes.
        if (offset < 0 || size < 0 || !file_.seek(offset)) return {};
        return file_.read(size);
    }

    // The central directory, found from the end record. An archive may carry bytes in front
    // of what its offsets count from (a self-extracting stub, or a resource archive laid out
    // for reading ahead): the difference between where the directory is and where the end
    // record says it is applies to every offset.
    std::optional<Entry> Find(const QByteArray& name) {
        const qint64 size = file_.size();
        // The end record lies within its own 22 bytes plus at most 65535 comment bytes of the end,
        // so only that tail is read. For a 100-byte file the tail is the whole file.
        const qint64 tailStart = qMax<qint64>(0, size - kEndOfDirectorySize - kMaxCommentSize);
        const QByteArray tail = ReadAt(tailStart, size - tailStart);
        qsizetype end = tail.size() - kEndOfDirectorySize;
        while (end >= 0 && U32(tail.constData() + end) != kEndOfDirectorySignature) --end;
        if (end < 0) return Damaged();
        const char* record = tail.constData() + end;
        // Offsets 12 and 16 of the end record hold the directory's size and its recorded start.
        const quint32 directorySize = U32(record + 12);
        const quint32 directoryOffset = U32(record + 16);
        // The directory ends where the end record starts. Example: end record at 5000 with size
        // 400 gives a start of 4600; if the record says 600, shift_ is 4000, and that is added to
        // every local header offset.
        const qint64 directoryStart = tailStart + end - directorySize;
        shift_ = directoryStart - directoryOffset;
        // A negative shift would place the directory later in the file than its recorded offset
        // allows.
        if (directoryStart < 0 || shift_ < 0) return Damaged();
        const QByteArray directory = ReadAt(directoryStart, directorySize);
        if (directory.size() != directorySize) return Damaged();

        qsizetype at = 0;
        // Each entry is 46 bytes plus the name, extra and comment lengths at offsets 28, 30 and
        // 32. The first entry whose name bytes equal the UTF-8 name exactly is taken, so the match
        // is case-sensitive.
        while (at + kDirectoryEntrySize <= directory.size()) {
            const char* header = directory.constData() + at;
            if (U32(header) != kDirectoryEntrySignature) return Damaged();
            const quint16 nameSize = U16(header + 28);
            const qsizetype next =
                at + kDirectoryEntrySize + nameSize + U16(header + 30) + U16(header + 32);
            if (next > directory.size()) return Damaged();
            // Entry offsets used: 10 method, 16 CRC, 20 packed size, 24 unpacked size, 42 local
            // header.
            if (QByteArrayView(header + kDirectoryEntrySize, nameSize) == name)
                return Entry{.method = U16(header + 10),
                             .crc = U32(header + 16),
                             .packedSize = U32(header + 20),
                             .size = U32(header + 24),
                             .localHeader = shift_ + U32(header + 42)};
            at = next;
        }
        // The walk ended without a match; trailing bytes too short for one entry are not examined.
        return Fail(QStringLiteral("The file %1 holds no %2.")
                        .arg(QFileInfo(file_).fileName(), QString::fromUtf8(name)));
    }

    std::optional<QByteArray> Unpack(const Entry& entry, const QString& name) {
        const QByteArray local = ReadAt(entry.localHeader, kLocalHeaderSize);
        if (local.size() != kLocalHeaderSize || U32(local.constData()) != kLocalHeaderSignature)
            return Damaged();
        // The local header has its own name and extra lengths at offsets 26 and 28, and they can
        // differ from the directory's. Example: 30 + a 10-byte name + 4 extra bytes puts the data
        // 44 bytes past the header.
        const qint64 dataStart = entry.localHeader + kLocalHeaderSize +
                                 U16(local.constData() + 26) + U16(local.constData() + 28);
        const QByteArray packed = ReadAt(dataStart, entry.packedSize);
        if (packed.size() != static_cast<qsizetype>(entry.packedSize)) return Damaged();

        QByteArray content;
        if (entry.method == kStored) {
            content = packed;
        } else if (entry.method == kDeflated) {
            // The output is sized to the claimed size, which has already been checked against
            // maxSize, so inflate can write no more than that.
            content.resize(static_cast<qsizetype>(entry.size));
            z_stream stream{};
            // Negative window bits: a raw deflate stream, as zip archives hold it.
            if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) return Damaged();
            stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.constData()));
            stream.avail_in = static_cast<uInt>(packed.size());
            stream.next_out = reinterpret_cast<Bytef*>(content.data());
            stream.avail_out = static_cast<uInt>(content.size());
            // A single Z_FINISH call gets all input and output at once. It counts only if the
            // stream ends exactly at the claimed size.
            const int rc = inflate(&stream, Z_FINISH);
            const bool whole = rc == Z_STREAM_END && stream.total_out == entry.size;
            inflateEnd(&stream);
            if (!whole) return Damaged();
        } else {
            return Fail(QStringLiteral("%1 in %2 is packed in a way Korvalen cannot unpack.")
                            .arg(name, QFileInfo(file_).fileName()));
        }
        // The CRC-32 is computed over the unpacked bytes from zlib's initial value. The size check
        // also applies to stored entries.
        const uLong crc =
            crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(content.constData()),
                  static_cast<uInt>(content.size()));
        if (content.size() != static_cast<qsizetype>(entry.size) || crc != entry.crc)
            return Damaged();
        return content;
    }

    QFile file_;
    QString* error_;
    // Set by Find; applied there to each local header offset.
    qint64 shift_ = 0;
};

}  // namespace

std::optional<QByteArray> ReadZipEntry(const QString& archivePath, const QString& entryName,
                                       qsizetype maxSize, QString* error) {
    return ZipReader(archivePath, error).Read(entryName, maxSize);
}

}  // namespace kv
