// `cmake --install` of this build folder, staged under DESTDIR as a package build does it.
#include "installed_layout.h"
#include "platform/desktop_entry.h"
#include "support/qt_printers.h"
#include "ui/widgets/app_image_art.h"
#include "ui/widgets/app_images.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSvgRenderer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kv {
namespace {

// The prefix both the install run and Installed use, so staged files land below "<DESTDIR>/usr".
constexpr char kPrefix[] = "/usr";

class InstallTest : public testing::Test {
protected:
    // Each test installs afresh into its own temporary DESTDIR. Without KV_BINARY_DIR the test is
    // skipped; KV_CMAKE picks the cmake to run and defaults to "cmake" found on PATH.
    void SetUp() override {
        const QString binaryDir = qEnvironmentVariable("KV_BINARY_DIR");
        const QString cmake = qEnvironmentVariable("KV_CMAKE", QStringLiteral("cmake"));
        if (binaryDir.isEmpty()) GTEST_SKIP() << "KV_BINARY_DIR is not set";
        ASSERT_TRUE(destDir_.isValid());

        QProcess install;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // cmake --install puts DESTDIR in front of every destination, so the files are staged in
        // the temporary folder rather than the real prefix.
        env.insert(QStringLiteral("DESTDIR"), destDir_.path());
        install.setProcessEnvironment(env);
        // Merged channels let the failure message below show stdout and stderr together through
        // readAll.
        install.setProcessChannelMode(QProcess::MergedChannels);
        install.start(cmake, {QStringLiteral("--install"), binaryDir, QStringLiteral("--prefix"),
                              QLatin1String(kPrefix)});
        // A two-minute limit, so a hung install fails the setup instead of blocking the run.
        ASSERT_TRUE(install.waitForFinished(120000));
        ASSERT_EQ(install.exitStatus(), QProcess::NormalExit);
        ASSERT_EQ(install.exitCode(), 0) << install.readAll().toStdString();
    }

    // For example, "bin/korvalen" becomes "<temporary folder>/usr/bin/korvalen".
    QString Installed(const QString& relative) const {
        return destDir_.path() + QLatin1String(kPrefix) + QLatin1Char('/') + relative;
    }

    QTemporaryDir destDir_;
};

TEST_F(InstallTest, TheDesktopEntryStartsTheInstalledProgramWithTheInstalledIcon) {
    const QFileInfo program(Installed(QStringLiteral("bin/korvalen")));
    ASSERT_TRUE(program.isFile());
    EXPECT_TRUE(program.isExecutable());

    const QString entryPath =
        Installed(QStringLiteral("share/applications/example.ostrevane.Korvalen.desktop"));
    const QHash<QString, QString> entry =
        ReadDesktopGroup(entryPath, QStringLiteral("Desktop Entry"));
    ASSERT_FALSE(entry.isEmpty()) << entryPath.toStdString();
    EXPECT_EQ(entry.value(QStringLiteral("Type")), "Application");
    EXPECT_EQ(entry.value(QStringLiteral("Name")), "Korvalen");
    // A launcher finds the program on PATH by the name it was installed under.
    QStringList exec;
    // The Exec value is unescaped first and then split into words. The first word must be the bare
    // file name, not a path, so that the launcher looks it up on PATH.
    ASSERT_TRUE(SplitExec(UnescapeDesktopValue(entry.value(QStringLiteral("Exec"))), &exec));
    ASSERT_FALSE(exec.isEmpty());
    EXPECT_EQ(exec.first(), program.fileName());
    // Icon= names a theme icon: the file's base name in the hicolor theme.
    const QString iconName = entry.value(QStringLiteral("Icon"));
    const QString iconPath =
        Installed(QStringLiteral("share/icons/hicolor/scalable/apps/%1.svg").arg(iconName));
    ASSERT_TRUE(QFileInfo(iconPath).isFile()) << iconPath.toStdString();

    // The tray's own picture, drawable as it stands.
    QFile icon(iconPath);
    ASSERT_TRUE(icon.open(QIODevice::ReadOnly));
    const QByteArray svg = icon.readAll();
    // Byte-for-byte equal to the art built into the program, not merely some valid SVG.
    EXPECT_EQ(svg, AppImageSvg(kImgProgram));
    QSvgRenderer renderer(svg);
    EXPECT_TRUE(renderer.isValid());
}

TEST_F(InstallTest, PutsEveryFileOfTheInstallationInPlace) {
    // The folder that stands for the prefix is the DESTDIR followed by "/usr", as Installed builds
    // it.
    const QStringList problems =
        kvtest::InstallationProblems(destDir_.path() + QLatin1String(kPrefix));
    EXPECT_TRUE(problems.isEmpty()) << problems.join('\n').toStdString();
}

}  // namespace
}  // namespace kv
