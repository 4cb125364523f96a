// The Debian package as a user gets it: packed by cpack from this build folder, unpacked into a
// fresh root, checked with the tools the desktop and the distribution check such files with,
// and its program started in the test desktop.
#include "desktop_driver.h"
#include "installed_layout.h"
#include "support/temp_home.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <memory>

namespace kvtest {
namespace {

struct Package {
    // In the build folder: each test's own temporary folder goes away when the test ends.
    QTemporaryDir folder{qEnvironmentVariable("KV_BINARY_DIR") + "/package_test-XXXXXX"};
    QString file;  // the .deb
    QString root;  // what `dpkg -x` unpacked it into
    QString problem;
};

// Packed once for the suite: cpack strips and inspects both programs, which takes a while.
Package& Packed() {
    static const std::unique_ptr<Package> package = [] {
        auto made = std::make_unique<Package>();
        if (!made->folder.isValid()) {
            made->problem = QStringLiteral("no folder to pack into: ") + made->folder.errorString();
            return made;
        }
        const QString binaryDir = qEnvironmentVariable("KV_BINARY_DIR");
        const ToolRun cpack = RunTool(
            qEnvironmentVariable("KV_CPACK", QStringLiteral("cpack")),
            {"-G", "DEB", "--config", binaryDir + "/CPackConfig.cmake", "-B", made->folder.path()},
            10 * 60 * 1000);
        const QStringList debs =
            QDir(made->folder.path()).entryList({QStringLiteral("korvalen_*.deb")}, QDir::Files);
        if (!cpack.finished || cpack.exitCode != 0 || debs.size() != 1) {
            made->problem = QStringLiteral("cpack failed:\n") + cpack.output + cpack.errors;
            return made;
        }
        made->file = made->folder.path() + QLatin1Char('/') + debs.constFirst();
        made->root = made->folder.path() + QStringLiteral("/root");
        const ToolRun unpack = RunTool(QStringLiteral("dpkg"), {"-x", made->file, made->root});
        if (!unpack.finished || unpack.exitCode != 0) {
            made->problem = QStringLiteral("dpkg -x failed: ") + unpack.errors;
        }
        return made;
    }();
    return *package;
}

QString ControlField(const QString& deb, const QString& field) {
    return RunTool(QStringLiteral("dpkg-deb"), {"--field", deb, field}).output.trimmed();
}

class PackageTest : public DesktopTest {
protected:
    void SetUp() override {
        DesktopTest::SetUp();
        if (IsSkipped()) return;
        ASSERT_TRUE(Packed().problem.isEmpty()) << Packed().problem.toStdString();
    }
    static QString Installed(const QString& relative) {
        return Packed().root + QStringLiteral("/usr/") + relative;
    }
};

TEST_F(PackageTest, HoldsTheInstallationAndNothingElse) {
    EXPECT_TRUE(InstallationProblems(Packed().root + QStringLiteral("/usr")).isEmpty())
        << InstallationProblems(Packed().root + QStringLiteral("/usr")).join('\n').toStdString();
    QStringList packed;
    QDirIterator files(Packed().root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) packed << QDir(Packed().root).relativeFilePath(files.next());
    QStringList expected;
    for (const QString& file : InstalledFiles()) expected << QStringLiteral("usr/") + file;
    packed.sort();
    expected.sort();
    EXPECT_EQ(packed, expected);
}

TEST_F(PackageTest, NamesTheVersionTheProgramReportsAndTheLibrariesItLinks) {
    EXPECT_EQ(ControlField(Packed().file, QStringLiteral("Package")), "korvalen");
    const ToolRun version = RunTool(Installed(QStringLiteral("bin/korvalen")), {"--version"});
    ASSERT_TRUE(version.finished);
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.output,
              "korvalen " + ControlField(Packed().file, QStringLiteral("Version")) + "\n");
    // Worked out from the programs: the web engine is korvalen-capture's alone.
    const QString depends = ControlField(Packed().file, QStringLiteral("Depends"));
    for (const char* package : {"libqt6widgets6", "libqt6webenginewidgets6", "libsqlite3-0",
                                "libxcb-keysyms1", "libc6", "xdg-utils"}) {
        EXPECT_TRUE(depends.contains(QLatin1String(package) + QLatin1Char(' ')) ||
                    depends.contains(QLatin1String(package) + QLatin1Char(',')) ||
                    depends.endsWith(QLatin1String(package)))
            << package << " in " << depends.toStdString();
    }
}

TEST_F(PackageTest, ItsDesktopFilesPassTheirValidators) {
    const ToolRun appstream = RunTool(
        QStringLiteral("appstreamcli"),
        {"validate", "--no-net", "--no-color",
         Installed(QStringLiteral("share/metainfo/example.ostrevane.Korvalen.metainfo.xml"))});
    EXPECT_TRUE(appstream.finished);
    EXPECT_EQ(appstream.exitCode, 0) << appstream.output.toStdString();

    const ToolRun entry = RunTool(
        QStringLiteral("desktop-file-validate"),
        {Installed(QStringLiteral("share/applications/example.ostrevane.Korvalen.desktop"))});
    EXPECT_TRUE(entry.finished);
    EXPECT_EQ(entry.exitCode, 0);
    // Hints too: a clean entry draws no remark at all.
    EXPECT_EQ(entry.output + entry.errors, "");

    const ToolRun manual =
        RunTool(QStringLiteral("man"),
                {"--warnings", "-l", Installed(QStringLiteral("share/man/man1/korvalen.1.gz"))},
                120000, {"LC_ALL=C", "MANWIDTH=80"});
    EXPECT_TRUE(manual.finished);
    EXPECT_EQ(manual.exitCode, 0);
    EXPECT_EQ(manual.errors, "");
    // The page documents every option the program's own help lists.
    const QString help = RunTool(Installed(QStringLiteral("bin/korvalen")), {"--help"}).output;
    QRegularExpressionMatchIterator options =
        QRegularExpression(QStringLiteral("^\\s+(?:-\\w, )?(--[a-z-]+)"),
                           QRegularExpression::MultilineOption)
            .globalMatch(help);
    int listed = 0;
    while (options.hasNext()) {
        const QString option = options.next().captured(1);
        ++listed;
        EXPECT_TRUE(manual.output.contains(option)) << option.toStdString();
    }
    EXPECT_GE(listed, 7) << help.toStdString();
}

// What Debian's package checker looks at first: the manual compressed as policy wants it, the
// copyright file in the machine-readable format, and files owned by root with plain modes.
TEST_F(PackageTest, FollowsDebianPolicyOnManualCopyrightAndModes) {
    QFile manual(Installed(QStringLiteral("share/man/man1/korvalen.1.gz")));
    ASSERT_TRUE(manual.open(QIODevice::ReadOnly));
    const QByteArray header = manual.read(10);
    ASSERT_EQ(header.size(), 10);
    EXPECT_EQ(header.left(3), QByteArray("\x1f\x8b\x08", 3)) << "not gzip (deflate)";
    // gzip -n: no file name and no time stamp, so the same page always packs the same.
    EXPECT_EQ(header[3] & 0x08, 0) << "the file name is stored";
    EXPECT_EQ(header.mid(4, 4), QByteArray(4, '\0')) << "a time stamp is stored";
    EXPECT_EQ(header[8], 2) << "not compressed at the strongest level (-9)";
    const ToolRun intact = RunTool(QStringLiteral("gzip"), {"-t", manual.fileName()});
    EXPECT_TRUE(intact.finished && intact.exitCode == 0) << intact.errors.toStdString();

    QFile copyright(Installed(QStringLiteral("share/doc/korvalen/copyright")));
    ASSERT_TRUE(copyright.open(QIODevice::ReadOnly | QIODevice::Text));
    const QString text = QString::fromUtf8(copyright.readAll());
    const QStringList paragraphs = text.trimmed().split(QStringLiteral("\n\n"));
    ASSERT_GE(paragraphs.size(), 2) << text.toStdString();
    EXPECT_TRUE(paragraphs[0].startsWith(QLatin1String(
        "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n")))
        << text.toStdString();
    EXPECT_TRUE(paragraphs[0].contains(QLatin1String("\nUpstream-Name: Korvalen\n")));
    // Every file of the package falls under a paragraph that names its holder and licence.
    EXPECT_TRUE(paragraphs[1].startsWith(QLatin1String("Files: *\n"))) << text.toStdString();
    EXPECT_TRUE(paragraphs[1].contains(QRegularExpression(QStringLiteral("^Copyright: \\S.*$"),
                                                          QRegularExpression::MultilineOption)));
    EXPECT_TRUE(paragraphs[1].contains(QRegularExpression(QStringLiteral("^License: \\S.*$"),
                                                          QRegularExpression::MultilineOption)));

    // As the archive holds them, before anything unpacks them.
    const ToolRun contents = RunTool(QStringLiteral("dpkg-deb"), {"--contents", Packed().file});
    ASSERT_TRUE(contents.finished && contents.exitCode == 0) << contents.errors.toStdString();
    int entries = 0;
    for (const QString& line : contents.output.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList fields = line.simplified().split(QLatin1Char(' '));
        ASSERT_GE(fields.size(), 6) << line.toStdString();
        const QString& mode = fields[0];
        const QString& path = fields.last();
        ++entries;
        EXPECT_EQ(fields[1], "root/root") << line.toStdString();
        const bool executable = mode.startsWith(QLatin1Char('d')) || path.startsWith("./usr/bin/");
        EXPECT_EQ(mode.mid(1), executable ? "rwxr-xr-x" : "rw-r--r--") << line.toStdString();
    }
    EXPECT_GT(entries, InstalledFiles().size());
}

TEST_F(PackageTest, TheInstalledProgramStartsInTheTray) {
    korvalenProgram = Installed(QStringLiteral("bin/korvalen"));
    SkipFirstStart();
    ASSERT_NO_FATAL_FAILURE(StartAndWaitForTray());
    Terminate();
    ExpectStoreClosed();
}

}  // namespace
}  // namespace kvtest
