#include "store/bmp_tile.h"

#include "store/base64.h"

#include <QtEndian>

#include <array>

namespace kv {
namespace {

constexpr int kSize = 16;
constexpr int kRowBytes = kSize * 3;  // 48: already a multiple of four, no row padding
constexpr int kPixelOffset = 54;
constexpr int kFileSize = kPixelOffset + kRowBytes * kSize;  // 822

// 5 x 7 glyphs, one byte per row, bit 4 is the leftmost pixel.
struct Glyph {
    char letter;
    std::array<quint8, 7> rows;
};
constexpr Glyph kGlyphs[] = {
    {'A', {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
    {'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}},
    {'G', {0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F}},
    {'I', {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'M', {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11}},
    {'W', {0x11, 0x11, 0x11, 0x15, 0x15, 0x15, 0x0A}},
    {'Y', {0x11, 0x11, 0x0A, 0x04, 0x04, 0x04, 0x04}},
    {'K', {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11}},
};

void Put16(QByteArray& out, int offset, quint16 value) {
    qToLittleEndian(value, out.data() + offset);
}
void Put32(QByteArray& out, int offset, quint32 value) {
    qToLittleEndian(value, out.data() + offset);
}

bool GlyphPixel(QChar letter, int x, int y) {
    for (const Glyph& glyph : kGlyphs) {
        if (glyph.letter == letter.toUpper().toLatin1()) return (glyph.rows[y] >> (4 - x)) & 1;
    }
    return false;
}

}  // namespace

QByteArray LetterTileBmp(quint32 rgb, QChar letter) {
    QByteArray bmp(kFileSize, '\0');
    bmp[0] = 'B';
    bmp[1] = 'M';
    Put32(bmp, 2, kFileSize);
    Put32(bmp, 10, kPixelOffset);
    Put32(bmp, 14, 40);
    Put32(bmp, 18, kSize);
    Put32(bmp, 22, kSize);
    Put16(bmp, 26, 1);
    Put16(bmp, 28, 24);
    Put32(bmp, 34, kRowBytes * kSize);

    const auto red = static_cast<char>((rgb >> 16) & 0xFF);
    const auto green = static_cast<char>((rgb >> 8) & 0xFF);
    const auto blue = static_cast<char>(rgb & 0xFF);
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            // The glyph is drawn at double size (10 x 14), centred, with a one-pixel margin
            // of white around the tile's rounded corners.
            const bool corner = (x == 0 || x == kSize - 1) && (y == 0 || y == kSize - 1);
            const int gx = x - 3, gy = y - 1;
            const bool ink =
                gx >= 0 && gx < 10 && gy >= 0 && gy < 14 && GlyphPixel(letter, gx / 2, gy / 2);
            const int offset = kPixelOffset + (kSize - 1 - y) * kRowBytes + x * 3;  // bottom-up
            if (corner || ink) {
                bmp[offset] = bmp[offset + 1] = bmp[offset + 2] = static_cast<char>(0xFF);
            } else {
                bmp[offset] = blue;
                bmp[offset + 1] = green;
                bmp[offset + 2] = red;
            }
        }
    }
    return bmp;
}

QString IconBlobFromPicture(const QByteArray& pictureBytes) {
    QByteArray blob("lt\0\0", 4);
    char length[4];
    qToLittleEndian(static_cast<quint32>(pictureBytes.size()), length);
    blob.append(length, 4);
    blob.append(pictureBytes);
    return QString::fromLatin1(Base64Encode(blob));
}

}  // namespace kv
