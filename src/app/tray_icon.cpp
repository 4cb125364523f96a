/*
 * Gives the tray its picture from raw pixel buffers compiled into the resources, falling back to
 * the program's shared picture for other sizes and for the disabled look. BuiltTrayPicture checks
 * a resource against the byte count its size needs before wrapping it in an image. The icon engine
 * caches each built pixmap by side length, so a size's resource is converted at most once per
 * engine.
 */
#include "app/tray_icon.h"

#include "platform/platform_log.h"
#include "ui/widgets/app_images.h"

#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QPixmap>
#include <QResource>

namespace kv {
namespace {

// Kept in step with KV_TRAY_ICON_SIZES in src/app/CMakeLists.txt, which compiles them in.
constexpr int kBuiltSizes[] = {16, 22, 24, 32, 48, 64};

class TrayIconEngine : public QIconEngine {
public:
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
               QIcon::State state) override {
        painter->drawPixmap(rect, pixmap(rect.size(), mode, state));
    }

    // Only square sizes outside the disabled mode can be built ones, e.g. 22x22 loads
    // :/tray/22.rgba on first use and is cached; 20x20 or 22x24 fall through to the drawn source.
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        if (size.isEmpty()) return {};
        if (mode != QIcon::Disabled && size.width() == size.height()) {
            if (auto found = built_.constFind(size.width()); found != built_.constEnd())
                return *found;
            const QImage image = BuiltTrayPicture(size.width());
            // A missing or bad resource leaves nothing cached, so that size is tried again on the
            // next call.
            if (!image.isNull()) return *built_.insert(size.width(), QPixmap::fromImage(image));
        }
        return AppImage(kImgProgram).pixmap(size, mode, state);
    }

    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
        // Always square, the smaller side: 32x48 gives 32x32.
        const int side = qMin(size.width(), size.height());
        return {side, side};
    }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
        QList<QSize> sizes;
        for (int size : kBuiltSizes) sizes.append({size, size});
        return sizes;
    }

    // A clone starts with an empty cache.
    QIconEngine* clone() const override { return new TrayIconEngine; }
    QString key() const override { return QStringLiteral("kv-tray-icon"); }

private:
    QHash<int, QPixmap> built_;
};

}  // namespace

QList<int> TrayIconSizes() {
    return {std::begin(kBuiltSizes), std::end(kBuiltSizes)};
}

QImage BuiltTrayPicture(int size) {
    // Sizes not built in return before any resource is looked up.
    if (!TrayIconSizes().contains(size)) return {};
    // Raw pixels (kv_write_app_icon): an image file here would have Qt load every picture
    // format plugin it has to find the decoder.
    const QResource pixels(QStringLiteral(":/tray/%1.rgba").arg(size));
    // Four bytes a pixel, in 64 bits: 22 gives 22*22*4 = 1936.
    const qint64 bytes = qint64(size) * size * 4;
    if (!pixels.isValid() || pixels.compressionAlgorithm() != QResource::NoCompression ||
        pixels.size() != bytes) {
        qCWarning(lcPlatform) << "The tray's picture of" << size << "pixels is not built in";
        return {};
    }
    // This image only points at the resource's memory; the conversion produces an image holding
    // its own pixels in Qt's usual premultiplied format.
    const QImage image(pixels.data(), size, size, size * 4, QImage::Format_RGBA8888_Premultiplied);
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QIcon TrayIcon() {
    return QIcon(new TrayIconEngine);
}

}  // namespace kv
