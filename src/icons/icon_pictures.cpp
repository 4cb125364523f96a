#include "icons/icon_pictures.h"

#include "icons/icon_log.h"
#include "store/icon_conversions.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPalette>

namespace kv {
namespace {

// Far beyond any icon or photograph a person would pick; a larger file is not read at all.
constexpr qint64 kMaxIconFileBytes = 64 * 1024 * 1024;

// The picture reader of the icon blobs reads bytes without a stream header as a picture file.
QImage ReadPictureFile(const QByteArray& bytes) {
    return BlobToPicture(QString::fromLatin1(bytes.toBase64()));
}

QByteArray ReadIconFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcIcons) << "Cannot open the icon file" << path << file.errorString();
        return {};
    }
    if (file.size() > kMaxIconFileBytes) {
        qCWarning(lcIcons) << "The icon file" << path << "has" << file.size()
                                  << "bytes, more than" << kMaxIconFileBytes;
        return {};
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        qCWarning(lcIcons) << "Cannot read the icon file" << path << file.errorString();
        return {};
    }
    return bytes;
}

}  // namespace

QColor IconBackground() {
    return QGuiApplication::palette().color(QPalette::Button);
}

QImage WebIconPicture(const QByteArray& bytes) {
    if (QImage picture = ReadPictureFile(bytes); !picture.isNull()) return picture;
    return IconToPicture(bytes, kLargeIconSize);
}

QString LoadIconFile(const QString& path) {
    if (path.isEmpty() || !QFileInfo(path).isFile()) return {};
    const QByteArray bytes = ReadIconFile(path);
    if (bytes.isEmpty()) return {};
    // An ".ico" file gives its large icon; one that is really another kind of picture file is
    // still read as that.
    QImage picture;
    if (QFileInfo(path).suffix().toLower() == QLatin1String("ico")) {
        picture = IconToPicture(bytes, kLargeIconSize);
    }
    if (picture.isNull()) picture = ReadPictureFile(bytes);
    if (picture.isNull()) {
        qCWarning(lcIcons) << "The icon file" << path << "holds no readable picture";
        return {};
    }
    return PictureToBlob(picture, IconBackground());
}

QString IconFileDialogTitle() {
    return QStringLiteral("Pick an icon ...");
}

QStringList IconFileDialogFilters() {
    return {QStringLiteral("Icon files (*.ico)"), QStringLiteral("BMP files (*.bmp)"),
            QStringLiteral("GIF images (*.gif)"), QStringLiteral("JPEG files (*.jpg *.jpeg)"),
            QStringLiteral("PNG images (*.png)"), IconFileDialogSelectedFilter()};
}

QString IconFileDialogSelectedFilter() {
    return QStringLiteral("All supported image files (*.ico *.bmp *.gif *.jpg *.jpeg *.png)");
}

}  // namespace kv
