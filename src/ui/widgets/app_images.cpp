/*
 * Provides the numbered pictures as QIcons, each backed by an AppImageEngine. AppImage creates one
 * icon per number on first request. It stores the icon in an array that is made lazily and emptied
 * by a post routine when the application ends. Each engine renders its SVG at whatever size is
 * asked for, greys it for the Disabled mode, and keeps the result per size and mode.
 */
#include "ui/widgets/app_images.h"

#include "ui/widgets/app_image_art.h"

#include <QCoreApplication>
#include <QHash>
#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <array>
#include <memory>

namespace kv {
namespace {

// Draws one picture at whatever size is asked for and keeps what it drew, so menus, the tray
// and the large About icon each get a sharp rendering without pre-rendering every size.
class AppImageEngine : public QIconEngine {
public:
    explicit AppImageEngine(int number) : number_(number) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
               QIcon::State state) override {
        // Goes through pixmap, so painting reuses the cached rendering for that size.
        painter->drawPixmap(rect, pixmap(rect.size(), mode, state));
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State /*state*/) override {
        if (size.isEmpty()) return {};
        // Only Disabled gets a rendering of its own; Normal, Active and Selected share one, and
        // the state is ignored.
        const CacheKey key{size.width(), size.height(), mode == QIcon::Disabled};
        if (auto found = cache_.constFind(key); found != cache_.constEnd()) return *found;
        QImage image = Render(size);
        if (key.disabled) FadeToGrey(image);
        QPixmap result = QPixmap::fromImage(image);
        cache_.insert(key, result);
        return result;
    }

    // Always a square on the smaller side: a request for 32 x 20 reports 20 x 20.
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
        const int side = qMin(size.width(), size.height());
        return {side, side};
    }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
        return {{16, 16}, {22, 22}, {24, 24}, {32, 32}, {48, 48}, {64, 64}};
    }

    // The clone draws the same picture but starts with an empty cache.
    QIconEngine* clone() const override { return new AppImageEngine(number_); }
    QString key() const override { return QStringLiteral("kv-app-image"); }

private:
    struct CacheKey {
        int width;
        int height;
        bool disabled;
        bool operator==(const CacheKey&) const = default;
    };
    friend size_t qHash(const CacheKey& k, size_t seed = 0) {
        return qHashMulti(seed, k.width, k.height, k.disabled);
    }

    QImage Render(const QSize& size) const {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QSvgRenderer renderer(AppImageSvg(number_));
        // An unknown number gives an empty source, which the renderer rejects, so the result is a
        // transparent image rather than a null one.
        if (!renderer.isValid()) return image;
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        // Square pictures stay square inside a rectangle that is not.
        const int side = qMin(size.width(), size.height());
        // The square is centred in the image. For 48 x 32, the side is 32 and the picture starts
        // at x 8.
        renderer.render(&painter, QRectF((size.width() - side) / 2.0, (size.height() - side) / 2.0,
                                         side, side));
        return image;
    }

    static void FadeToGrey(QImage& image) {
        for (int y = 0; y < image.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                const QRgb pixel = line[x];
                // Halving both alpha and grey keeps the premultiplied rule that each colour stays
                // at or below alpha. For example, an opaque pixel with grey 200 becomes 100, 100,
                // 100 with alpha 127.
                const int alpha = qAlpha(pixel) / 2;
                const int grey = qGray(pixel) / 2;
                line[x] = qRgba(grey, grey, grey, alpha);
            }
        }
    }

    int number_;
    QHash<CacheKey, QPixmap> cache_;
};

// Pictures outlive no QGuiApplication: the cache is emptied when the application ends.
std::unique_ptr<std::array<QIcon, kAppImageCount + 1>>& Cache() {
    // The array has one slot more than the count so the picture number is the index; slot 0 stays
    // unused.
    static std::unique_ptr<std::array<QIcon, kAppImageCount + 1>> cache;
    return cache;
}

void ReleaseCache() {
    Cache().reset();
}

}  // namespace

QIcon AppImage(int number) {
    // Out-of-range numbers return a null icon before the cache is created.
    if (number < 1 || number > kAppImageCount) return {};
    auto& cache = Cache();
    if (!cache) {
        cache = std::make_unique<std::array<QIcon, kAppImageCount + 1>>();
        // Icons are released in a post routine, which runs as the application object is being
        // destroyed.
        qAddPostRoutine(ReleaseCache);
    }
    QIcon& icon = (*cache)[static_cast<size_t>(number)];
    // Each slot is filled on first request; later calls return the stored icon, which shares its
    // engine and cache.
    if (icon.isNull()) icon = QIcon(new AppImageEngine(number));
    return icon;
}

QPixmap AppImagePixmap(int number, int size) {
    return AppImage(number).pixmap(size, size);
}

}  // namespace kv
