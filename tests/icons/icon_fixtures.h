#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

namespace kvtest {

// A picture whose top half is red and bottom half blue: which way up it arrived shows after
// any scaling.
QImage RedOverBlue(int size);

// The picture saved as a file of a format Qt writes ("png", "jpeg", "ico", "bmp").
QByteArray PictureFile(const QImage& picture, const char* format);

// The picture as an uncompressed BMP file of 24 or 32 bits per pixel, its rows stored
// top-down (a negative height) or bottom-up.
QByteArray BmpFile(const QImage& picture, int bitsPerPixel, bool topDown);

// Whether a picture is red at the top and blue at the bottom, give or take what shrinking and
// lossy formats do to colours.
bool IsRedOverBlue(const QImage& picture);

}  // namespace kvtest
