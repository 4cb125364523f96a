/*
 * Checks the conversions between icon pictures and blobs: Base64 text of a picture file, bare or
 * behind an 8-byte header made of a four-byte tag and a little-endian 32-bit length. Helpers build
 * that header, turn bytes into blob text, and encode test images in several formats, with a GIF
 * encoder of its own. BlobToPicture is fed the default engine icons, round trips through
 * PictureToBlob, raw files and files wrapped once or twice, and malformed or overflowing headers,
 * which must all give a null picture. IconToPicture is run on ICO files joined from single-entry
 * ones, to show which entry it picks and how it scales it.
 */
#include "store/icon_conversions.h"

#include "store/default_engines.h"

#include <QBuffer>
#include <QImageWriter>
#include <QPainter>
#include <QtEndian>

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <vector>

namespace kv {
namespace {

// Puts the tag and a chosen length in front of `file`, so a case can declare more, less or a
// negative length than really follows.
QByteArray Stream(const QByteArray& file, qint32 declaredLength) {
    // The tag holds NULs, so its length of 4 is given explicitly. The resize then grows it to 8
    // bytes, and the length is written into the last four.
    QByteArray stream("lt\0\0", 4);
    stream.resize(8);
    qToLittleEndian(declaredLength, stream.data() + 4);
    return stream + file;
}

// Wraps with the true length. For example, an 822-byte BMP gets 822 after the tag, 830 bytes in
// all.
QByteArray Stream(const QByteArray& file) {
    return Stream(file, static_cast<qint32>(file.size()));
}

// The blob form that BlobToPicture reads: the bytes in Base64, as Latin-1 text.
QString Blob(const QByteArray& bytes) {
    return QString::fromLatin1(bytes.toBase64());
}

// Qt has no GIF writer: a GIF of up to four colours, its LZW codes kept at three bits by a clear
// code before every second pixel.
QByteArray EncodeGif(const QImage& image, const std::vector<QRgb>& palette) {
    // The header and logical screen size, as little-endian 16-bit values.
    QByteArray gif("GIF89a");
    auto put16 = [&gif](int value) {
        gif += static_cast<char>(value & 0xFF);
        gif += static_cast<char>((value >> 8) & 0xFF);
    };
    put16(image.width());
    put16(image.height());
    gif += static_cast<char>(0x81);  // global colour table of 4 entries
    // The background colour index and the pixel aspect ratio, both zero.
    gif += '\0';
    gif += '\0';
    // Palette slots beyond those given are written black, so the table always has its four
    // entries.
    for (int i = 0; i < 4; ++i) {
        const QRgb colour = i < static_cast<int>(palette.size()) ? palette[i] : 0;
        gif += static_cast<char>(qRed(colour));
        gif += static_cast<char>(qGreen(colour));
        gif += static_cast<char>(qBlue(colour));
    }
    // The image descriptor: placed at the origin, full size, with no local colour table and no
    // interlace.
    gif += ',';
    put16(0);
    put16(0);
    put16(image.width());
    put16(image.height());
    gif += '\0';
    gif += '\2';  // minimum code size

    QByteArray codes;
    quint32 bits = 0;
    int bitCount = 0;
    // Packs each 3-bit code least significant bit first and flushes whole bytes. For example,
    // clear (4) and then index 1 leave 0b001100 in six bits, with no byte written yet.
    auto put = [&](int code) {
        bits |= static_cast<quint32>(code) << bitCount;
        bitCount += 3;
        while (bitCount >= 8) {
            codes += static_cast<char>(bits & 0xFF);
            bits >>= 8;
            bitCount -= 8;
        }
    };
    int pixel = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x, ++pixel) {
            // With minimum code size 2, code 4 is clear and 5 is end. A decoder adds table entry 6
            // on the second code after a clear, so entry 8, which would need 4 bits, is never
            // reached.
            if (pixel % 2 == 0) put(4);  // clear
            const auto index = std::find(palette.begin(), palette.end(), image.pixel(x, y));
            put(static_cast<int>(index - palette.begin()));
        }
    }
    put(5);  // end of information
    // Flushes the last partial byte; its unused high bits are zero.
    if (bitCount > 0) codes += static_cast<char>(bits & 0xFF);
    // Splits the code stream into data sub-blocks of at most 255 bytes, each led by its length
    // byte.
    for (qsizetype at = 0; at < codes.size(); at += 255) {
        const QByteArray block = codes.mid(at, 255);
        gif += static_cast<char>(block.size());
        gif += block;
    }
    // A zero-length block ends the image data, and ';' is the GIF trailer.
    gif += '\0';
    gif += ';';
    return gif;
}

// GIF always takes the four Quadrants colours as its palette, so only images drawn in those
// colours go through it.
QByteArray Encode(const QImage& image, const char* format) {
    if (qstrcmp(format, "gif") == 0) {
        return EncodeGif(image, {QColor(200, 0, 0).rgb(), QColor(0, 160, 0).rgb(),
                                 QColor(0, 0, 220).rgb(), QColor(240, 240, 0).rgb()});
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    // A failed write records a test failure but still returns whatever was written, possibly
    // nothing; callers then assert the bytes are not empty.
    EXPECT_TRUE(writer.write(image)) << format << ": " << writer.errorString().toStdString();
    return bytes;
}

// Four solid quadrants, so that a scaled copy still shows which corner is which.
QImage Quadrants(int size) {
    // half rounds down, so with an odd size the right and bottom quadrants take the extra row and
    // column. A size of 48 gives four 24x24 blocks.
    QImage image(size, size, QImage::Format_RGB32);
    const int half = size / 2;
    QPainter painter(&image);
    painter.fillRect(0, 0, half, half, QColor(200, 0, 0));
    painter.fillRect(half, 0, size - half, half, QColor(0, 160, 0));
    painter.fillRect(0, half, half, size - half, QColor(0, 0, 220));
    painter.fillRect(half, half, size - half, size - half, QColor(240, 240, 0));
    return image;
}

// Compares red, green and blue each within the tolerance; alpha is not checked.
void ExpectNear(QRgb actual, QColor expected, int tolerance, const char* what) {
    EXPECT_NEAR(qRed(actual), expected.red(), tolerance) << what;
    EXPECT_NEAR(qGreen(actual), expected.green(), tolerance) << what;
    EXPECT_NEAR(qBlue(actual), expected.blue(), tolerance) << what;
}

// Samples one pixel in from each corner, which lies inside its quadrant for any image at least 4
// pixels across. The ASSERT returns early on a null picture.
void ExpectQuadrants(const QImage& image, int tolerance, const char* what) {
    ASSERT_FALSE(image.isNull()) << what;
    const int w = image.width(), h = image.height();
    ExpectNear(image.pixel(1, 1), QColor(200, 0, 0), tolerance, what);
    ExpectNear(image.pixel(w - 2, 1), QColor(0, 160, 0), tolerance, what);
    ExpectNear(image.pixel(1, h - 2), QColor(0, 0, 220), tolerance, what);
    ExpectNear(image.pixel(w - 2, h - 2), QColor(240, 240, 0), tolerance, what);
}

// Each built-in icon is 830 bytes: the 8-byte header plus an 822-byte 24-bit BMP of 16x16. That is
// 54 header bytes plus 16 rows of 48 bytes, with no row padding since 48 is a multiple of 4.
TEST(BlobToPictureTest, DefaultEngineIconsHoldOneBmpOf822BytesAndDecodeTo16By16) {
    const auto engines = DefaultEngines();
    ASSERT_FALSE(engines.empty());
    for (const DefaultEngine& engine : engines) {
        const QByteArray bytes = QByteArray::fromBase64(engine.icon.toLatin1());
        ASSERT_EQ(bytes.size(), 830) << engine.name.toStdString();
        EXPECT_EQ(bytes.left(4), QByteArray("lt\0\0", 4));
        EXPECT_EQ(qFromLittleEndian<qint32>(bytes.constData() + 4), 822);
        EXPECT_EQ(bytes.mid(8, 2), QByteArray("BM"));

        const QImage picture = BlobToPicture(engine.icon);
        ASSERT_FALSE(picture.isNull()) << engine.name.toStdString();
        EXPECT_EQ(picture.size(), QSize(16, 16));
    }
}

TEST(PictureToBlobTest, RoundTripKeepsPixelsAndWritesA24BitBmpStream) {
    // The channels stay within 0..255: x*16 and y*16 reach 240, and x*y reaches 225.
    QImage picture(16, 16, QImage::Format_RGB32);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) picture.setPixel(x, y, qRgb(x * 16, y * 16, (x * y) % 256));
    }
    const QString blob = PictureToBlob(picture);
    // 830 bytes take ceil(830/3) * 4 = 1108 Base64 characters.
    EXPECT_EQ(blob.size(), 1108);
    const QByteArray bytes = QByteArray::fromBase64(blob.toLatin1());
    ASSERT_EQ(bytes.size(), 830);
    EXPECT_EQ(bytes.left(4), QByteArray("lt\0\0", 4));
    EXPECT_EQ(qFromLittleEndian<qint32>(bytes.constData() + 4), 822);
    EXPECT_EQ(bytes.mid(8, 2), QByteArray("BM"));
    EXPECT_EQ(qFromLittleEndian<quint16>(bytes.constData() + 8 + 28), 24);  // bits per pixel

    const QImage back = BlobToPicture(blob);
    ASSERT_EQ(back.size(), QSize(16, 16));
    // Exact equality holds because a 24-bit BMP keeps every RGB value.
    EXPECT_EQ(back.convertToFormat(QImage::Format_RGB32), picture);

    // Saving what was loaded gives the same blob again.
    EXPECT_EQ(PictureToBlob(back), blob);
}

TEST(PictureToBlobTest, ShrinksLargePicturesAndFillsTransparency) {
    // The 48x48 picture comes back 16x16; the tolerance of 10 leaves room for blending while
    // scaling.
    const QImage back = BlobToPicture(PictureToBlob(Quadrants(48)));
    ASSERT_EQ(back.size(), QSize(16, 16));
    ExpectQuadrants(back, 10, "48x48 shrunk");

    // A fully transparent 20x10 picture must come back 16x16, with its centre exactly the
    // background colour passed in.
    QImage clear(20, 10, QImage::Format_ARGB32);
    clear.fill(Qt::transparent);
    const QImage filled = BlobToPicture(PictureToBlob(clear, QColor(10, 20, 30)));
    ASSERT_EQ(filled.size(), QSize(16, 16));
    ExpectNear(filled.pixel(8, 8), QColor(10, 20, 30), 0, "transparent");

    // A null picture gives an empty blob, not a header with no file.
    EXPECT_TRUE(PictureToBlob(QImage()).isEmpty());
}

TEST(BlobToPictureTest, ReadsIcoGifJpegAndPngFilesWithOrWithoutHeaders) {
    const QImage source = Quadrants(16);
    const struct {
        const char* format;
        int tolerance;
    } formats[] = {{"bmp", 0}, {"ico", 0}, {"gif", 0}, {"jpeg", 40}, {"png", 0}};
    for (const auto& f : formats) {
        const QByteArray file = Encode(source, f.format);
        ASSERT_FALSE(file.isEmpty()) << f.format;
        // Raw downloaded bytes, one header, and a stored blob wrapped once more.
        for (const QByteArray& bytes : {file, Stream(file), Stream(Stream(file))}) {
            const QImage picture = BlobToPicture(Blob(bytes));
            EXPECT_EQ(picture.size(), QSize(16, 16)) << f.format;
            ExpectQuadrants(picture, f.tolerance, f.format);
        }
    }
}

TEST(BlobToPictureTest, LastHeaderLengthApplies) {
    const QByteArray file = Encode(Quadrants(16), "bmp");
    // The outer length covers trailing garbage; the inner one cuts the picture file out of it.
    const QByteArray inner = Stream(file) + QByteArray(40, 'x');
    // The blob is: header (outer length = inner size + 40), header (BMP size), the BMP, then 40
    // 'x' bytes.
    EXPECT_EQ(BlobToPicture(Blob(Stream(inner))).size(), QSize(16, 16));
}

TEST(BlobToPictureTest, BadInputGivesANullPicture) {
    const QByteArray bmp = Encode(Quadrants(16), "bmp");
    const QByteArray svg("<svg xmlns='http://www.w3.org/2000/svg' width='16' height='16'/>");
    const struct {
        const char* what;
        QString blob;
    } cases[] = {
        {"empty", QString()},
        {"not base64", QStringLiteral("!!!!")},
        {"line break", Blob(bmp).insert(8, '\n').left(Blob(bmp).size())},
        {"length not a multiple of four", Blob(bmp).left(Blob(bmp).size() - 1)},
        {"non-latin text", QStringLiteral("YWJj\u00e9===")},
        {"garbage bytes", Blob(QByteArray(64, '\x5a'))},
        {"header only", Blob(QByteArray("lt\0\0", 4))},
        {"header without length", Blob(QByteArray("lt\0\0\x10\0", 6))},
        {"empty picture", Blob(Stream(QByteArray()))},
        {"truncated picture", Blob(Stream(bmp.left(100), static_cast<qint32>(bmp.size())))},
        {"negative length", Blob(Stream(bmp, -1))},
        {"most negative length", Blob(Stream(bmp, std::numeric_limits<qint32>::min()))},
        {"length past the end", Blob(Stream(bmp, std::numeric_limits<qint32>::max()))},
        {"truncated bmp", Blob(Stream(bmp.left(60)))},
        {"svg is not an icon format", Blob(Stream(svg))},
    };
    // In "line break", the last character is dropped after the inserted newline, so the length
    // stays a multiple of four. "header without length" has only two of the four length bytes.
    // "truncated picture" declares the full BMP size but carries only 100 bytes.
    for (const auto& c : cases) EXPECT_TRUE(BlobToPicture(c.blob).isNull()) << c.what;
}

// A BMP file of 16 x 16 pixels whose header then claims other sizes: the check that the
// pixels are all there must not trust them (huge values overflowed its arithmetic).
QByteArray BmpClaiming(qint32 width, qint32 height, quint16 bitsPerPixel, quint32 pixelOffset) {
    // Overwrites standard BMP header fields: the pixel data offset at 10, width at 18, height at
    // 22 and bits per pixel at 28.
    QByteArray bmp = Encode(Quadrants(16), "bmp");
    qToLittleEndian(pixelOffset, bmp.data() + 10);
    qToLittleEndian(width, bmp.data() + 18);
    qToLittleEndian(height, bmp.data() + 22);
    qToLittleEndian(bitsPerPixel, bmp.data() + 28);
    return bmp;
}

TEST(BlobToPictureTest, HugeBmpHeadersAreRefusedWithoutOverflow) {
    constexpr qint32 kMax = std::numeric_limits<qint32>::max();
    constexpr qint32 kMin = std::numeric_limits<qint32>::min();
    const struct {
        const char* what;
        qint32 width, height;
        quint16 bits;
        quint32 offset;
    } cases[] = {
        {"widest and tallest", kMax, kMax, 32, 54},
        {"widest, most negative height", kMax, kMin, 32, 54},
        {"most negative height", 16, kMin, 24, 54},
        {"deepest pixels", kMax, kMax, 0xFFFF, 54},
        {"tallest", 16, kMax, 24, 54},
        {"pixels past the end", 16, 16, 24, 0xFFFFFFFF},
    };
    // Each forged header must be refused both wrapped in a stream header and as a bare file.
    for (const auto& c : cases) {
        const QByteArray bmp = BmpClaiming(c.width, c.height, c.bits, c.offset);
        EXPECT_TRUE(BlobToPicture(Blob(Stream(bmp))).isNull()) << c.what;
        EXPECT_TRUE(BlobToPicture(Blob(bmp)).isNull()) << c.what;
    }
    // The same header with its true sizes still reads.
    EXPECT_EQ(BlobToPicture(Blob(Stream(BmpClaiming(16, 16, 24, 54)))).size(), QSize(16, 16));
}

// One ICO file holding the single entries of several ICO files, in the given order.
QByteArray JoinIcoFiles(const std::vector<QByteArray>& files) {
    // The ICO header: a reserved zero, type 1, then the entry count, each little-endian 16-bit.
    QByteArray header("\0\0\1\0", 4);
    header.resize(6);
    qToLittleEndian(static_cast<quint16>(files.size()), header.data() + 4);
    QByteArray directory, data;
    // Images follow the 6-byte header and the 16-byte directory entries; with three files the data
    // starts at 6 + 48 = 54.
    const qsizetype dataStart = 6 + 16 * static_cast<qsizetype>(files.size());
    for (const QByteArray& file : files) {
        // Each input is a single-entry ICO whose one directory entry sits at offset 6; bytes 8 and
        // 12 of that entry hold the image size and its file offset.
        QByteArray entry = file.mid(6, 16);
        const quint32 size = qFromLittleEndian<quint32>(entry.constData() + 8);
        const quint32 offset = qFromLittleEndian<quint32>(entry.constData() + 12);
        // The offset is rewritten to where this image lands in the joined data.
        qToLittleEndian(static_cast<quint32>(dataStart + data.size()), entry.data() + 12);
        directory += entry;
        data += file.mid(offset, size);
    }
    return header + directory + data;
}

TEST(IconToPictureTest, PicksTheLargeIconOrScalesTheBestEntry) {
    QImage red(16, 16, QImage::Format_RGB32), green(48, 48, QImage::Format_RGB32),
        blue(64, 64, QImage::Format_RGB32);
    red.fill(Qt::red);
    green.fill(Qt::green);
    blue.fill(Qt::blue);
    const QByteArray ico16 = Encode(red, "ico"), ico48 = Encode(green, "ico"),
                     ico64 = Encode(blue, "ico");

    // No 32 pixel entry: the smallest larger one is shrunk; with only smaller ones the largest is
    // grown.
    const QImage shrunk = IconToPicture(JoinIcoFiles({ico64, ico16, ico48}));
    ASSERT_EQ(shrunk.size(), QSize(kLargeIconSize, kLargeIconSize));
    // The entries are out of size order, so getting green (the 48 entry) shows a choice by size,
    // not by position.
    EXPECT_EQ(shrunk.pixel(16, 16), QColor(Qt::green).rgb());
    const QImage grown = IconToPicture(ico16);
    ASSERT_EQ(grown.size(), QSize(kLargeIconSize, kLargeIconSize));
    EXPECT_EQ(grown.pixel(16, 16), QColor(Qt::red).rgb());
    // With 16 requested and entries of 64 and 48, the 48 entry is shrunk.
    EXPECT_EQ(IconToPicture(JoinIcoFiles({ico64, ico48}), 16).pixel(8, 8), QColor(Qt::green).rgb());

    QImage translucent(32, 32, QImage::Format_ARGB32);
    translucent.fill(Qt::transparent);
    translucent.setPixel(5, 5, qRgba(255, 0, 0, 255));
    // An entry already at the wanted size comes back unscaled, with its alpha intact.
    const QImage exact = IconToPicture(Encode(translucent, "ico"));
    ASSERT_EQ(exact.size(), QSize(32, 32));
    EXPECT_EQ(qAlpha(exact.pixel(0, 0)), 0) << "keeps the icon's transparency";
    EXPECT_EQ(exact.pixel(5, 5), qRgba(255, 0, 0, 255));

    EXPECT_TRUE(IconToPicture(QByteArray()).isNull());
    EXPECT_TRUE(IconToPicture(QByteArray("not an icon at all")).isNull());
    // A valid BMP is still refused: only ICO data is read here.
    EXPECT_TRUE(IconToPicture(Encode(Quadrants(16), "bmp")).isNull());
}

}  // namespace
}  // namespace kv
