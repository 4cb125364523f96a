/*
 * Checks that TrayIcon's pixmaps equal what AppImagePixmap draws for the program image. At each
 * size in TrayIconSizes a built picture must exist and match that drawing, while other sizes have
 * no built picture and fall back to drawing. Both sides are converted to premultiplied ARGB32
 * first, so a difference in format alone cannot make equal pixels compare unequal.
 */
#include "app/tray_icon.h"
#include "ui/widgets/app_images.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace kv {
namespace {

// The picture as the vector source draws it.
QImage Drawn(int size) {
    return AppImagePixmap(kImgProgram, size)
        .toImage()
        .convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QImage FromIcon(const QIcon& icon, int size) {
    return icon.pixmap(size, size).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

TEST(TrayIcon, TheBuiltPicturesAreThePictureTheSourceDraws) {
    ASSERT_FALSE(TrayIconSizes().isEmpty());
    for (int size : TrayIconSizes()) {
        SCOPED_TRACE(size);
        const QImage built = BuiltTrayPicture(size);
        ASSERT_FALSE(built.isNull()) << "not compiled in";
        EXPECT_EQ(built.size(), QSize(size, size));
        EXPECT_EQ(built, Drawn(size));
        EXPECT_EQ(FromIcon(TrayIcon(), size), Drawn(size));
    }
}

TEST(TrayIcon, OtherSizesAndTheDisabledLookAreDrawnFromTheSource) {
    for (int size : {20, 40, 96}) {
        SCOPED_TRACE(size);
        EXPECT_TRUE(BuiltTrayPicture(size).isNull());
        EXPECT_EQ(FromIcon(TrayIcon(), size), Drawn(size));
    }
    const QImage disabled = TrayIcon().pixmap(22, QIcon::Disabled).toImage();
    // The disabled look comes from the source icon's own disabled mode, so it equals AppImage's
    // and differs from the normal drawing.
    EXPECT_EQ(disabled, AppImage(kImgProgram).pixmap(22, QIcon::Disabled).toImage());
    EXPECT_NE(disabled.convertToFormat(QImage::Format_ARGB32_Premultiplied), Drawn(22));
}

TEST(TrayIcon, PaintsTheBuiltPictureWhereTheTrayAsks) {
    QImage canvas(24, 24, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    {
        QPainter painter(&canvas);
        TrayIcon().paint(&painter, canvas.rect());
    }
    EXPECT_EQ(canvas, Drawn(24));
}

}  // namespace
}  // namespace kv
