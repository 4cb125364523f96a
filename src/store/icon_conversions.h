#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QString>

// Conversions between pictures and icon blobs. An icon blob is the Base64 text of a picture
// stream: the marker "lt" and two zero bytes, a 32-bit little-endian length N, then N bytes of
// a picture file.
namespace kv {

// The picture held by an icon blob, or a null image when the text is not Base64 or holds no
// readable BMP, ICO, GIF, JPEG or PNG file. Any number of leading "lt" headers is skipped; the
// last header's length applies and must fit the bytes behind it. Bytes without a header are
// read as a picture file of their own (a downloaded icon).
QImage BlobToPicture(const QString& blob);

// `picture` shrunk smoothly to 16 x 16 (its aspect ratio ignored, as a stretch copy does), with
// transparent parts filled by `background`. A null image for a null picture.
QImage PictureToIconBitmap(const QImage& picture, const QColor& background = Qt::white);

// The icon blob of PictureToIconBitmap(picture), saved as a 24-bit BMP file (822 bytes, so the
// blob is 1108 characters). Empty for a null image.
QString PictureToBlob(const QImage& picture, const QColor& background = Qt::white);

// The size the system uses for a large icon.
inline constexpr int kLargeIconSize = 32;

// The first icon of an ICO file, as a picture with its transparency, at `size` x `size`:
// the entry of exactly that size when the file has one, else the smallest larger entry, else
// the largest, scaled smoothly. A null image when the bytes hold no readable icon.
QImage IconToPicture(const QByteArray& iconFile, int size = kLargeIconSize);

}  // namespace kv
