/*
 * Tests the program's numbered pictures: which numbers give a picture, that each draws enough ink
 * at menu and larger sizes, that no two are alike, that the program picture is an opaque tile at
 * tray sizes, and that the disabled mode is grey. A last test checks that the default engine
 * picture still shows something after a save to a blob and back.
 */
#include "ui/widgets/app_images.h"
#include "icons/icon_pictures.h"
#include "store/icon_conversions.h"
#include "ui/widgets/default_engine_picture.h"

#include <QImage>

#include <gtest/gtest.h>

namespace {

// Pixels that are neither transparent nor plain white: the picture really drew something.
int InkedPixels(const QPixmap& pixmap) {
    const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            // Alpha above 64 skips nearly transparent pixels, and the mask drops alpha so only the
            // colour is compared with white.
            if (qAlpha(pixel) > 64 && (pixel & 0xffffff) != 0xffffff) ++count;
        }
    }
    return count;
}

TEST(AppImagesTest, EveryUsedNumberDrawsAPictureAtMenuAndLargeSizes) {
    // 22 and 26 are left out; the next test checks they still give an icon.
    const int used[] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13,
                        14, 15, 16, 17, 18, 19, 20, 21, 23, 24, 25, 27};
    for (const int number : used) {
        SCOPED_TRACE(number);
        const QIcon icon = kv::AppImage(number);
        ASSERT_FALSE(icon.isNull());
        for (const int size : {16, 22, 32}) {
            const QPixmap pixmap = kv::AppImagePixmap(number, size);
            // The ink count below is measured against size*size, so the square must be exactly
            // that size; at 22 pixels more than 48 of 484 pixels must be inked.
            ASSERT_EQ(pixmap.size(), QSize(size, size));
            // At least a tenth of the square is drawn, so no picture is a stray dot.
            EXPECT_GT(InkedPixels(pixmap), size * size / 10) << "size " << size;
        }
    }
}

TEST(AppImagesTest, NumbersOutsideTheListGiveNoPicture) {
    // 0 and -1 lie below the first number, 28 and 1000 above the last used one; AppImagePixmap is
    // called with its default size.
    for (const int number : {-1, 0, 28, 1000}) {
        EXPECT_TRUE(kv::AppImage(number).isNull()) << number;
        EXPECT_TRUE(kv::AppImagePixmap(number).isNull()) << number;
    }
    // The unused slots stay harmless rather than empty.
    EXPECT_FALSE(kv::AppImage(22).isNull());
    EXPECT_FALSE(kv::AppImage(26).isNull());
}

TEST(AppImagesTest, PicturesDifferFromEachOther) {
    // A copy-paste slip in the artwork table would give two numbers the same picture.
    QList<QImage> seen;
    for (int number = 1; number <= kv::kAppImageCount; ++number) {
        // The two unused slots are not required to differ from the rest.
        if (number == 22 || number == 26) continue;
        const QImage image = kv::AppImagePixmap(number, 16).toImage();
        for (int i = 0; i < seen.size(); ++i) {
            // Each picture is compared with every earlier one, so a duplicate is reported under
            // its later number.
            EXPECT_NE(image, seen[i]) << "picture " << number << " equals an earlier one";
        }
        seen.append(image);
    }
}

TEST(AppImagesTest, ProgramPictureFillsItsTileAtTraySizes) {
    // The tray shows it at 16 or 22 pixels: it must be an opaque tile, not a thin outline.
    for (const int size : {16, 22}) {
        const QImage image = kv::AppImagePixmap(kv::kImgProgram, size)
                                 .toImage()
                                 .convertToFormat(QImage::Format_ARGB32);
        int opaque = 0;
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) opaque += qAlpha(image.pixel(x, y)) > 200 ? 1 : 0;
        }
        // More than eight tenths must be nearly opaque: over 204 of 256 pixels at 16, over 387 of
        // 484 at 22.
        EXPECT_GT(opaque, size * size * 8 / 10) << size;
    }
}

TEST(AppImagesTest, DisabledModeIsGreyedOut) {
    const QIcon icon = kv::AppImage(kv::kImgAdd);
    const QImage normal = icon.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
    const QImage disabled = icon.pixmap(QSize(16, 16), QIcon::Disabled)
                                .toImage()
                                .convertToFormat(QImage::Format_ARGB32);
    bool sawColour = false;
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            const QRgb d = disabled.pixel(x, y);
            // Every pixel of the disabled pixmap, transparent ones included, must have equal red,
            // green and blue.
            EXPECT_EQ(qRed(d), qGreen(d));
            EXPECT_EQ(qGreen(d), qBlue(d));
            const QRgb n = normal.pixel(x, y);
            // This proves the normal pixmap has colour, so the grey check cannot pass on an icon
            // that was grey anyway.
            if (qAlpha(n) > 0 && qGreen(n) != qRed(n)) sawColour = true;
        }
    }
    EXPECT_TRUE(sawColour);
}

TEST(DefaultEnginePictureTest, IsTheProgramsOwnPictureAtIconSize) {
    const QImage picture = kv::DefaultEnginePicture();
    ASSERT_EQ(picture.size(), QSize(16, 16));
    // The picture is turned into a blob with the icon background and back again, as when stored.
    const QImage saved = kv::BlobToPicture(kv::PictureToBlob(picture, kv::IconBackground()));
    ASSERT_EQ(saved.size(), QSize(16, 16));
    bool drawn = false;
    for (int y = 0; y < 16 && !drawn; ++y) {
        // Any pixel unlike the top-left one shows the result is not one flat colour; both loops
        // stop at the first such pixel.
        for (int x = 0; x < 16 && !drawn; ++x) drawn = saved.pixel(x, y) != saved.pixel(0, 0);
    }
    EXPECT_TRUE(drawn) << "the saved picture is more than a blank square";
}

}  // namespace
