#include "store/icon_conversions.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <QtEndian>

#include <algorithm>

#include <optional>

namespace kv {
namespace {

constexpr char kMarker[4] = {'l', 't', '\0', '\0'};
constexpr int kHeaderSize = 8;
constexpr int kIconSize = 16;
constexpr int kBmpHeaderSize = 54;
constexpr int kBmpRowBytes = kIconSize * 3;  // 48: a multiple of four, so rows need no padding
constexpr int kBmpSize = kBmpHeaderSize + kBmpRowBytes * kIconSize;  // 822

// Icon blobs come from the store and from the web: only the formats a picture file may have
// are read, so that no other image plugin ever sees these bytes.
bool IsAllowedFormat(const QByteArray& format) {
    return format == "bmp" || format == "ico" || format == "gif" || format == "jpeg" ||
           format == "jpg" || format == "png";
}

// Strict Base64: the whole text must be standard Base64 with padding; anything else is no blob.
std::optional<QByteArray> DecodeBlob(const QString& blob) {
    if (blob.isEmpty() || blob.size() % 4 != 0) return std::nullopt;
    const QByteArray text = blob.toLatin1();
    if (QString::fromLatin1(text) != blob) return std::nullopt;
    auto decoded = QByteArray::fromBase64Encoding(
        text, QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) return std::nullopt;
    return *decoded;
}

// The picture file behind the leading "lt" headers; nullopt when a header's length is negative
// or runs past the end of the bytes.
std::optional<QByteArray> PictureFile(const QByteArray& stream) {
    qsizetype start = 0;
    qsizetype length = stream.size();
    bool sawHeader = false;
    while (stream.size() - start >= kHeaderSize &&
           std::equal(kMarker, kMarker + 4, stream.constData() + start)) {
        const qint32 declared = qFromLittleEndian<qint32>(stream.constData() + start + 4);
        start += kHeaderSize;
        if (declared < 0 || declared > stream.size() - start) return std::nullopt;
        length = declared;
        sawHeader = true;
    }
    if (!sawHeader) return stream;
    return stream.mid(start, length);
}

// Qt's BMP reader turns a file cut short into a picture with blank rows; a picture file that
// ends before its pixels do is not a picture.
bool BmpHoldsItsPixels(const QByteArray& file) {
    constexpr int kInfoEnd = 14 + 40;
    if (file.size() < kInfoEnd) return false;
    const auto* data = file.constData();
    const quint32 pixelOffset = qFromLittleEndian<quint32>(data + 10);
    const quint32 infoSize = qFromLittleEndian<quint32>(data + 14);
    if (infoSize < 40) return true;  // old OS/2 headers: leave them to the reader
    const qint64 width = qFromLittleEndian<qint32>(data + 18);
    const qint64 height = qAbs(static_cast<qint64>(qFromLittleEndian<qint32>(data + 22)));
    const quint16 bitsPerPixel = qFromLittleEndian<quint16>(data + 28);
    const quint32 compression = qFromLittleEndian<quint32>(data + 30);
    if (compression != 0 && compression != 3) return true;  // run-length data has no fixed size
    if (width <= 0 || bitsPerPixel == 0) return false;
    if (pixelOffset > static_cast<quint64>(file.size())) return false;
    // Below 2^31 x 2^16 bits, a row's size fits easily; rows x size may not, so the rows that
    // fit are counted by division instead.
    const qint64 rowBytes = (width * bitsPerPixel + 31) / 32 * 4;
    const qint64 pixelBytes = file.size() - static_cast<qint64>(pixelOffset);
    return height <= pixelBytes / rowBytes;
}

// The plain uncompressed 24-bit bitmaps the program writes, read directly: going through Qt's
// image readers would load every image plugin at start-up for the engine icons.
QImage ReadPlainBmp24(const QByteArray& file) {
    if (!file.startsWith("BM") || !BmpHoldsItsPixels(file)) return {};
    const auto* data = file.constData();
    const quint32 pixelOffset = qFromLittleEndian<quint32>(data + 10);
    const qint32 width = qFromLittleEndian<qint32>(data + 18);
    const qint32 height = qFromLittleEndian<qint32>(data + 22);
    if (qFromLittleEndian<quint32>(data + 14) < 40 || qFromLittleEndian<quint16>(data + 26) != 1 ||
        qFromLittleEndian<quint16>(data + 28) != 24 || qFromLittleEndian<quint32>(data + 30) != 0 ||
        width <= 0 || width > 256 || height == 0 || height < -256 || height > 256) {
        return {};
    }
    const int rows = qAbs(height);
    const qsizetype rowBytes = (qsizetype(width) * 3 + 3) / 4 * 4;
    QImage image(width, rows, QImage::Format_RGB32);
    for (int y = 0; y < rows; ++y) {
        const int fileRow = height > 0 ? rows - 1 - y : y;  // positive heights run bottom-up
        const auto* pixel = reinterpret_cast<const uchar*>(data + pixelOffset + fileRow * rowBytes);
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x, pixel += 3) line[x] = qRgb(pixel[2], pixel[1], pixel[0]);
    }
    return image;
}

// The format of a picture file of one of the allowed formats, told by its first bytes; empty for
// anything else. Asking Qt's readers instead loads every image plugin installed to ask each.
QByteArray PictureFormat(const QByteArray& file) {
    if (file.startsWith("BM")) return "bmp";
    if (file.startsWith("\x89PNG\r\n\x1a\n")) return "png";
    if (file.startsWith("GIF87a") || file.startsWith("GIF89a")) return "gif";
    if (file.startsWith("\xff\xd8\xff")) return "jpeg";
    // An icon or cursor directory: reserved 0, type 1 or 2, at least one entry.
    if (file.size() >= 6 && file[0] == 0 && file[1] == 0 && (file[2] == 1 || file[2] == 2) &&
        file[3] == 0 && (file[4] != 0 || file[5] != 0)) {
        return "ico";
    }
    return {};
}

QImage ReadPictureFile(const QByteArray& file) {
    if (file.isEmpty()) return {};
    if (QImage plain = ReadPlainBmp24(file); !plain.isNull()) return plain;
    QBuffer buffer;
    buffer.setData(file);
    if (!buffer.open(QIODevice::ReadOnly)) return {};
    const QByteArray format = PictureFormat(file);
    if (!IsAllowedFormat(format)) return {};
    if (format == "bmp" && !BmpHoldsItsPixels(file)) return {};
    buffer.seek(0);
    QImageReader reader(&buffer, format);
    reader.setDecideFormatFromContent(false);
    QImage image;
    if (!reader.read(&image)) return {};
    return image;
}

void Put16(QByteArray& out, int offset, quint16 value) {
    qToLittleEndian(value, out.data() + offset);
}
void Put32(QByteArray& out, int offset, quint32 value) {
    qToLittleEndian(value, out.data() + offset);
}

QByteArray Bmp24(const QImage& rgb16) {
    QByteArray bmp(kBmpSize, '\0');
    bmp[0] = 'B';
    bmp[1] = 'M';
    Put32(bmp, 2, kBmpSize);
    Put32(bmp, 10, kBmpHeaderSize);
    Put32(bmp, 14, 40);
    Put32(bmp, 18, kIconSize);
    Put32(bmp, 22, kIconSize);
    Put16(bmp, 26, 1);
    Put16(bmp, 28, 24);
    Put32(bmp, 34, kBmpRowBytes * kIconSize);
    for (int y = 0; y < kIconSize; ++y) {
        const int rowOffset = kBmpHeaderSize + (kIconSize - 1 - y) * kBmpRowBytes;  // bottom-up
        for (int x = 0; x < kIconSize; ++x) {
            const QRgb pixel = rgb16.pixel(x, y);
            const int offset = rowOffset + x * 3;
            bmp[offset] = static_cast<char>(qBlue(pixel));
            bmp[offset + 1] = static_cast<char>(qGreen(pixel));
            bmp[offset + 2] = static_cast<char>(qRed(pixel));
        }
    }
    return bmp;
}

}  // namespace

QImage BlobToPicture(const QString& blob) {
    const auto stream = DecodeBlob(blob);
    if (!stream) return {};
    const auto file = PictureFile(*stream);
    if (!file) return {};
    return ReadPictureFile(*file);
}

QImage PictureToIconBitmap(const QImage& picture, const QColor& background) {
    if (picture.isNull() || picture.width() <= 0 || picture.height() <= 0) return {};
    const QImage scaled =
        picture.convertToFormat(QImage::Format_ARGB32_Premultiplied)
            .scaled(kIconSize, kIconSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QImage flat(kIconSize, kIconSize, QImage::Format_RGB32);
    flat.fill(background);
    QPainter painter(&flat);
    painter.drawImage(0, 0, scaled);
    painter.end();
    return flat;
}

QString PictureToBlob(const QImage& picture, const QColor& background) {
    const QImage flat = PictureToIconBitmap(picture, background);
    if (flat.isNull()) return {};
    const QByteArray bmp = Bmp24(flat);
    QByteArray stream(kMarker, 4);
    stream.resize(kHeaderSize);
    Put32(stream, 4, static_cast<quint32>(bmp.size()));
    stream += bmp;
    return QString::fromLatin1(stream.toBase64());
}

QImage IconToPicture(const QByteArray& iconFile, int size) {
    if (iconFile.isEmpty() || size <= 0) return {};
    QBuffer buffer;
    buffer.setData(iconFile);
    if (!buffer.open(QIODevice::ReadOnly)) return {};
    QImageReader reader(&buffer, "ico");
    reader.setDecideFormatFromContent(false);
    if (!reader.canRead()) return {};
    QImage best;
    QImage largest;
    const int count = reader.imageCount();
    for (int i = 0; i < count; ++i) {
        if (!reader.jumpToImage(i)) break;
        QImage entry;
        if (!reader.read(&entry) || entry.isNull()) continue;
        const int side = qMax(entry.width(), entry.height());
        if (side == size) return entry.convertToFormat(QImage::Format_ARGB32);
        if (side > size && (best.isNull() || side < qMax(best.width(), best.height()))) {
            best = entry;
        }
        if (largest.isNull() || side > qMax(largest.width(), largest.height())) largest = entry;
    }
    if (best.isNull()) best = largest;
    if (best.isNull()) return {};
    return best.convertToFormat(QImage::Format_ARGB32)
        .scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

}  // namespace kv
