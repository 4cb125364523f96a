/*
 * Paints a 16 x 16 RGB tile one pixel at a time from a small built-in 5 x 7 font, then turns the
 * tile into an icon blob.
 */
#include "store/bmp_tile.h"

#include "store/icon_conversions.h"

#include <array>

namespace kv {
namespace {

constexpr int kSize = 16;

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

// The letter is upper-cased before the lookup; a letter with no glyph draws no ink and gives a
// plain tile with white corners.
bool GlyphPixel(QChar letter, int x, int y) {
    for (const Glyph& glyph : kGlyphs) {
        // Here x runs 0 to 4 and y runs 0 to 6, because the caller halves a 10 x 14 area.
        if (glyph.letter == letter.toUpper().toLatin1()) return (glyph.rows[y] >> (4 - x)) & 1;
    }
    return false;
}

}  // namespace

QImage LetterTile(quint32 rgb, QChar letter) {
    QImage tile(kSize, kSize, QImage::Format_RGB32);
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            // The glyph is drawn at double size (10 x 14), centred; white corner pixels round
            // the tile.
            const bool corner = (x == 0 || x == kSize - 1) && (y == 0 || y == kSize - 1);
            // (16 - 10) / 2 = 3 and (16 - 14) / 2 = 1; so pixel (3, 1) maps to glyph pixel (0, 0),
            // and pixels 3 to 4 across and 1 to 2 down all show it.
            const int gx = x - 3, gy = y - 1;
            const bool ink =
                gx >= 0 && gx < 10 && gy >= 0 && gy < 14 && GlyphPixel(letter, gx / 2, gy / 2);
            // The top byte is forced to 0xFF, so the tile is opaque whatever rgb holds there.
            tile.setPixel(x, y, corner || ink ? 0xFFFFFFFFu : (0xFF000000u | rgb));
        }
    }
    return tile;
}

QString LetterTileIcon(quint32 rgb, QChar letter) {
    return PictureToBlob(LetterTile(rgb, letter));
}

}  // namespace kv
