// The README's first command, run as a person who has just cloned the repository runs it: in a
// copy of the tree with no build folder yet, inside the desktop session. It must build the
// program and leave it running in the notification area.
#include "desktop_driver.h"
#include "support/temp_home.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace kvtest {
namespace {

// The first line of the README's first shell block.
QString ReadmeStartCommand(const QString& sourceDir) {
    QFile readme(sourceDir + "/README.md");
    if (!readme.open(QIODevice::ReadOnly)) return {};
    const QString text = QString::fromUtf8(readme.readAll());
    const QRegularExpressionMatch block =
        QRegularExpression(QStringLiteral("```sh\\n([^\\n]+)\\n")).match(text);
    return block.hasMatch() ? block.captured(1).trimmed() : QString();
}

// Copies the files git knows of (committed or not, but not ignored), as a clone would have them.
bool CopySourceTree(const QString& sourceDir, const QString& copy) {
    QProcess shell;
    shell.start(
        QStringLiteral("bash"),
        {"-c",
         "set -o pipefail; git -C \"$1\" ls-files -z --cached --others --exclude-standard"
         " | (cd \"$1\" && tar --null -T - -cf -) | (mkdir -p \"$2\" && tar -C \"$2\" -xf -)",
         "copy", sourceDir, copy});
    return shell.waitForFinished(120000) && shell.exitStatus() == QProcess::NormalExit &&
           shell.exitCode() == 0;
}

using ReadmeStartTest = DesktopTest;

TEST_F(ReadmeStartTest, TheStartCommandBuildsTheProgramAndPutsItInTheTray) {
    const QString sourceDir = qEnvironmentVariable("KV_SOURCE_DIR");
    const QString command = ReadmeStartCommand(sourceDir);
    ASSERT_EQ(command, "scripts/start.sh");
    const QString clone = TempHome::Current().Root() + "/clone";
    ASSERT_TRUE(CopySourceTree(sourceDir, clone));
    ASSERT_FALSE(QFileInfo::exists(clone + "/build-release"));

    SkipFirstStart();
    korvalen.setProcessChannelMode(QProcess::ForwardedChannels);
    korvalen.setWorkingDirectory(clone);
    // A person's compiler cache lives in their real home, which this test has moved away: the
    // build finds it again as it would on their machine.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (!environment.contains(QStringLiteral("CCACHE_DIR")) &&
        !qEnvironmentVariableIsEmpty("KV_CCACHE_DIR")) {
        environment.insert(QStringLiteral("CCACHE_DIR"), qEnvironmentVariable("KV_CCACHE_DIR"));
    }
    korvalen.setProcessEnvironment(environment);
    // The command ends by replacing itself with the program, so this process is the program.
    korvalen.start(QStringLiteral("bash"), {"-c", "exec " + command});
    ASSERT_TRUE(korvalen.waitForStarted(10000));
    // A build from nothing on a busy two-core machine takes minutes.
    ASSERT_TRUE(WaitUntil(
        [this] {
            const QString icon = TrayIconWindow();
            return korvalen.state() == QProcess::NotRunning ||
                   (!icon.isEmpty() && IsEmbedded(icon));
        },
        25 * 60 * 1000));
    ASSERT_EQ(korvalen.state(), QProcess::Running) << "exit code " << korvalen.exitCode();
    Terminate();
    ExpectStoreClosed();
}

}  // namespace
}  // namespace kvtest
