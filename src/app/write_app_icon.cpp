// Writes the program's picture as an SVG file for the desktop's menus and launchers, so the
// installed icon is drawn from the same source as the tray icon.
#include "ui/widgets/app_image_art.h"
#include "ui/widgets/app_images.h"

#include <QFile>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output.svg>\n", argv[0]);
        return 2;
    }
    const QByteArray svg = kv::AppImageSvg(kv::kImgProgram);
    QFile file(QFile::decodeName(argv[1]));
    if (svg.isEmpty() || !file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(svg) != svg.size() || !file.flush()) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
        return 1;
    }
    return 0;
}
