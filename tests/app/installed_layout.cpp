/*
 * Checks a staged installation against the files it should hold. InstalledFiles lists them
 * relative to the prefix. InstallationProblems first checks that each file is there and that the
 * programs can run. Only when all are present does it compare the icons with the program's own
 * picture: byte for byte for the SVG, and pixel by pixel for each PNG size. RunTool runs an
 * outside program with a time limit and optional extra environment, and collects what it printed.
 */
#include "installed_layout.h"

#include "ui/widgets/app_image_art.h"
#include "ui/widgets/app_images.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>

namespace kvtest {
namespace {

const QString kDesktopEntry =
    QStringLiteral("share/applications/example.ostrevane.Korvalen.desktop");
const QString kMetainfo = QStringLiteral("share/metainfo/example.ostrevane.Korvalen.metainfo.xml");
const QString kManPage = QStringLiteral("share/man/man1/korvalen.1.gz");
const QString kCopyright = QStringLiteral("share/doc/korvalen/copyright");
const QString kScalableIcon = QStringLiteral("share/icons/hicolor/scalable/apps/korvalen.svg");
// Each size gets its own PNG in the hicolor theme, alongside the scalable SVG.
constexpr int kIconSizes[] = {16, 24, 32, 48, 64, 128, 256};

// For example, size 48 gives "share/icons/hicolor/48x48/apps/korvalen.png".
QString PngIcon(int size) {
    return QStringLiteral("share/icons/hicolor/%1x%1/apps/korvalen.png").arg(size);
}

// A missing or unreadable file gives an empty array, which then fails the comparison with the SVG.
QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A PNG that is the program's picture: its size, and drawn (not an empty canvas).
QString IconProblem(const QString& path, int size) {
    // Returns the first problem found, or an empty text when the picture passes every check.
    QImage image(path);
    if (image.isNull()) return QStringLiteral("not a readable picture");
    if (image.size() != QSize(size, size)) {
        return QStringLiteral("%1x%2 pixels").arg(image.width()).arg(image.height());
    }
    if (!image.hasAlphaChannel()) return QStringLiteral("no transparent background");
    // The tray's drawing at the same size, within rounding: compared premultiplied, as both
    // were drawn, since a nearly transparent pixel's colour is all rounding once unpremultiplied.
    const QImage expected = kv::AppImage(kv::kImgProgram)
                                .pixmap(size, size)
                                .toImage()
                                .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    int differing = 0;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const QRgb a = image.pixel(x, y);
            const QRgb b = expected.pixel(x, y);
            // Each channel may differ by up to 8, which allows for rounding between two renderers.
            if (qAbs(qAlpha(a) - qAlpha(b)) > 8 || qAbs(qRed(a) - qRed(b)) > 8 ||
                qAbs(qGreen(a) - qGreen(b)) > 8 || qAbs(qBlue(a) - qBlue(b)) > 8) {
                ++differing;
            }
        }
    }
    // Up to one pixel in a hundred may differ, rounded down. For size 16 that is 256 / 100 = 2
    // pixels; for size 24 it is 576 / 100 = 5.
    if (differing > size * size / 100) {
        return QStringLiteral("%1 of %2 pixels differ from the tray's picture")
            .arg(differing)
            .arg(size * size);
    }
    return {};
}

}  // namespace

QStringList InstalledFiles() {
    QStringList files{QStringLiteral("bin/korvalen"),
                      QStringLiteral("bin/korvalen-capture"),
                      kDesktopEntry,
                      kMetainfo,
                      kManPage,
                      kCopyright,
                      kScalableIcon};
    for (const int size : kIconSizes) files << PngIcon(size);
    return files;
}

QStringList InstallationProblems(const QString& prefixDir) {
    QStringList problems;
    for (const QString& file : InstalledFiles()) {
        const QFileInfo info(prefixDir + QLatin1Char('/') + file);
        if (!info.isFile())
            problems << file + QStringLiteral(": missing");
        else if (file.startsWith(QLatin1String("bin/")) && !info.isExecutable()) {
            problems << file + QStringLiteral(": not executable");
        }
    }
    // Stops here when files are missing, because comparing their pictures would only repeat the
    // same failures.
    if (!problems.isEmpty()) return problems;

    if (ReadAll(prefixDir + QLatin1Char('/') + kScalableIcon) != kv::AppImageSvg(kv::kImgProgram)) {
        problems << kScalableIcon + QStringLiteral(": not the tray icon's drawing");
    }
    for (const int size : kIconSizes) {
        const QString problem = IconProblem(prefixDir + QLatin1Char('/') + PngIcon(size), size);
        if (!problem.isEmpty()) problems << PngIcon(size) + QStringLiteral(": ") + problem;
    }
    return problems;
}

ToolRun RunTool(const QString& program, const QStringList& arguments, int timeoutMs,
                const QStringList& environment) {
    QProcess process;
    // An empty list leaves the process with the inherited environment unchanged.
    if (!environment.isEmpty()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const QString& pair : environment) {
            // Each entry is "NAME=value", split at the first '=', so a value may itself hold '='.
            // An entry with no '=' sets that name to an empty value.
            env.insert(pair.section(QLatin1Char('='), 0, 0), pair.section(QLatin1Char('='), 1));
        }
        process.setProcessEnvironment(env);
    }
    process.start(program, arguments);
    ToolRun run;
    // Counts as finished only when the program ended within the limit and did not crash.
    run.finished =
        process.waitForFinished(timeoutMs) && process.exitStatus() == QProcess::NormalExit;
    // The exit code is read in every case, but it is only meaningful when finished is true.
    run.exitCode = process.exitCode();
    run.output = QString::fromUtf8(process.readAllStandardOutput());
    run.errors = QString::fromUtf8(process.readAllStandardError());
    // A program that hung is killed, so it does not outlive the test. Qt's error text is added to
    // what it printed on stderr.
    if (!run.finished) {
        process.kill();
        process.waitForFinished(5000);
        run.errors += process.errorString();
    }
    return run;
}

}  // namespace kvtest
