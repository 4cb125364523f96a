/*
 * Builds test pictures and files for icon decoding: RedOverBlue draws a square with a red upper
 * half and a blue lower half, PictureFile and BmpFile turn it into file bytes, and IsRedOverBlue
 * checks that a decoded result still has red above blue. BmpFile writes the header and pixel rows
 * by hand, so the row order and bit depth can be chosen freely.
 */
#include "icon_fixtures.h"

#include <QBuffer>
#include <QImageWriter>
#include <QtEndian>

namespace kvtest {
namespace {

bool Near(QRgb pixel, QRgb wanted) {
    // Up to 48 of 255 per channel, room for the colour drift of lossy formats and the blending of
    // scaling.
    constexpr int kTolerance = 48;
    return qAbs(qRed(pixel) - qRed(wanted)) <= kTolerance &&
           qAbs(qGreen(pixel) - qGreen(wanted)) <= kTolerance &&
           qAbs(qBlue(pixel) - qBlue(wanted)) <= kTolerance;
}

}  // namespace

QImage RedOverBlue(int size) {
    QImage picture(size, size, QImage::Format_RGB32);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x)
            picture.setPixel(x, y, y < size / 2 ? 0xFFFF0000 : 0xFF0000FF);
    }
    return picture;
}

QByteArray PictureFile(const QImage& picture, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    // An empty array means the writer failed, for example for a format Qt cannot write.
    if (!writer.write(picture)) return {};
    return bytes;
}

QByteArray BmpFile(const QImage& picture, int bitsPerPixel, bool topDown) {
    const int width = picture.width();
    const int height = picture.height();
    const int bytesPerPixel = bitsPerPixel / 8;
    // Each row is padded to a multiple of 4 bytes: width 5 at 24 bits is 15 bytes, stored as (15 +
    // 3) / 4 * 4 = 16.
    const int rowBytes = (width * bytesPerPixel + 3) / 4 * 4;
    // A 14-byte file header followed by a 40-byte info header; the zeroed fields left in them,
    // compression included, mean uncompressed pixels.
    constexpr int kHeaderBytes = 54;
    QByteArray file(kHeaderBytes + rowBytes * height, '\0');
    char* data = file.data();
    data[0] = 'B';
    data[1] = 'M';
    qToLittleEndian<quint32>(file.size(), data + 2);
    qToLittleEndian<quint32>(kHeaderBytes, data + 10);
    qToLittleEndian<quint32>(40, data + 14);
    qToLittleEndian<qint32>(width, data + 18);
    // A negative height marks rows stored top-down; positive means the last picture row comes
    // first in the file.
    qToLittleEndian<qint32>(topDown ? -height : height, data + 22);
    qToLittleEndian<quint16>(1, data + 26);
    qToLittleEndian<quint16>(bitsPerPixel, data + 28);
    qToLittleEndian<quint32>(rowBytes * height, data + 34);
    for (int y = 0; y < height; ++y) {
        const int fileRow = topDown ? y : height - 1 - y;
        char* row = data + kHeaderBytes + fileRow * rowBytes;
        for (int x = 0; x < width; ++x) {
            const QRgb pixel = picture.pixel(x, y);
            char* out = row + x * bytesPerPixel;
            // BMP pixels are stored blue, green, red, with an opaque fourth byte at 32 bits.
            out[0] = static_cast<char>(qBlue(pixel));
            out[1] = static_cast<char>(qGreen(pixel));
            out[2] = static_cast<char>(qRed(pixel));
            if (bytesPerPixel == 4) out[3] = static_cast<char>(0xFF);
        }
    }
    return file;
}

bool IsRedOverBlue(const QImage& picture) {
    if (picture.isNull()) return false;
    // Samples the middle column one row inside the top and bottom edges, where scaling blends
    // least.
    const int x = picture.width() / 2;
    return Near(picture.pixel(x, 1), 0xFFFF0000) &&
           Near(picture.pixel(x, picture.height() - 2), 0xFF0000FF);
}

}  // namespace kvtest
