// Writes the program's picture for the desktop's menus and launchers: the SVG source, and the
// same drawing at fixed pixel sizes for the icon themes and tools that take only bitmaps. The
// installed icons come from the same source as the tray icon. An output named *.rgba gets the
// raw pixels instead (premultiplied RGBA, 8 bits a channel, rows top down, no header): the
// tray's sizes, compiled into the program so that start-up needs no picture decoder.
//
// Usage: kv_write_app_icon <output.svg> [<size> <output.png|output.rgba>]...
#include "ui/widgets/app_image_art.h"
#include "ui/widgets/app_images.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QSaveFile>
#include <QSvgRenderer>

#include <cstdio>

namespace {

constexpr int kLargestSize = 1024;

bool WriteSvg(const QByteArray& svg, const QString& path) {
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(svg) == svg.size() && file.commit();
}

bool WritePicture(const QByteArray& svg, int size, const QString& path) {
    QSvgRenderer renderer(svg);
    if (!renderer.isValid()) return false;
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter, QRectF(0, 0, size, size));
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    if (path.endsWith(QLatin1String(".rgba"))) {
        // Same drawing, bytes in a fixed order: premultiplied to premultiplied loses nothing.
        image.convertTo(QImage::Format_RGBA8888_Premultiplied);
        const auto bytes = qsizetype(image.sizeInBytes());
        if (image.bytesPerLine() != size * 4 ||
            file.write(reinterpret_cast<const char*>(image.constBits()), bytes) != bytes) {
            return false;
        }
        return file.commit();
    }
    return image.save(&file, "PNG") && file.commit();
}

int Usage(const char* program) {
    std::fprintf(stderr, "usage: %s <output.svg> [<size> <output.png|output.rgba>]...\n", program);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc % 2 != 0) return Usage(argv[0]);
    const QByteArray svg = kv::AppImageSvg(kv::kImgProgram);
    if (svg.isEmpty() || !WriteSvg(svg, QFile::decodeName(argv[1]))) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
        return 1;
    }
    for (int i = 2; i < argc; i += 2) {
        bool isNumber = false;
        const int size = QByteArray(argv[i]).toInt(&isNumber);
        if (!isNumber || size < 1 || size > kLargestSize) return Usage(argv[0]);
        if (!WritePicture(svg, size, QFile::decodeName(argv[i + 1]))) {
            std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[i + 1]);
            return 1;
        }
    }
    return 0;
}
