// The README's commands, run as a person who has just cloned the repository runs them: in a
// copy of the tree with no build folder yet, inside the desktop session, as written and in the
// order written. The first must build the program and leave it running in the notification
// area; the install and package commands that follow must work on what it built.
#include "desktop_driver.h"
#include "installed_layout.h"
#include "support/temp_home.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace kvtest {
namespace {

// Every line of the README's shell blocks, in order.
QStringList ReadmeCommands(const QString& sourceDir) {
    QFile readme(sourceDir + "/README.md");
    if (!readme.open(QIODevice::ReadOnly)) return {};
    const QString text = QString::fromUtf8(readme.readAll());
    QStringList commands;
    QRegularExpressionMatchIterator blocks =
        QRegularExpression(QStringLiteral("```sh\\n(.*?)```"),
                           QRegularExpression::DotMatchesEverythingOption)
            .globalMatch(text);
    while (blocks.hasNext()) {
        for (const QString& line : blocks.next().captured(1).split('\n', Qt::SkipEmptyParts)) {
            commands << line.trimmed();
        }
    }
    return commands;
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

class ReadmeStartTest : public DesktopTest {
protected:
    // Runs one README line in the copy of the tree; `environment` holds extra NAME=value pairs.
    ToolRun RunLine(const QString& line, const QStringList& environment = {}) {
        return RunTool(QStringLiteral("bash"),
                       {"-c", "cd \"$1\" && eval \"$2\"", "readme", clone_, line}, 10 * 60 * 1000,
                       environment);
    }

    void StartCommand(const QString& command) {
        SkipFirstStart();
        korvalen.setProcessChannelMode(QProcess::ForwardedChannels);
        korvalen.setWorkingDirectory(clone_);
        korvalen.setProcessEnvironment(BuildEnvironment());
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
    }

    // Staged, as the README says a package build does: DESTDIR in front of the line as written.
    void InstallCommand(const QString& command) {
        const QString stage = TempHome::Current().Root() + "/stage";
        const ToolRun install = RunLine(command, {"DESTDIR=" + stage});
        ASSERT_TRUE(install.finished);
        ASSERT_EQ(install.exitCode, 0) << (install.output + install.errors).toStdString();
        const QRegularExpressionMatch prefix =
            QRegularExpression(QStringLiteral("--prefix\\s+(\\S+)")).match(command);
        ASSERT_TRUE(prefix.hasMatch()) << command.toStdString();
        const QStringList problems = InstallationProblems(stage + prefix.captured(1));
        EXPECT_TRUE(problems.isEmpty()) << problems.join('\n').toStdString();
    }

    void PackageCommand(const QString& command) {
        const ToolRun cpack = RunLine(command);
        ASSERT_TRUE(cpack.finished);
        ASSERT_EQ(cpack.exitCode, 0) << (cpack.output + cpack.errors).toStdString();
        const QStringList debs = QDir(clone_ + "/build-release")
                                     .entryList({QStringLiteral("korvalen_*.deb")}, QDir::Files);
        ASSERT_EQ(debs.size(), 1) << debs.join(' ').toStdString();
        const ToolRun contents = RunTool(QStringLiteral("dpkg-deb"),
                                         {"--contents", clone_ + "/build-release/" + debs[0]});
        EXPECT_TRUE(contents.output.contains("./usr/bin/korvalen\n"))
            << contents.output.toStdString();
    }

    // apt only works out what it would do: the package's dependencies resolve against the
    // machine's archives, without installing anything on the machine that runs the tests.
    void AptInstallCommand(QString command) {
        command.replace(QRegularExpression(QStringLiteral("^apt-get install ")),
                        QStringLiteral("apt-get install --simulate "));
        const ToolRun apt = RunLine(command);
        ASSERT_TRUE(apt.finished);
        EXPECT_EQ(apt.exitCode, 0) << (apt.output + apt.errors).toStdString();
        EXPECT_TRUE(apt.output.contains(QRegularExpression(QStringLiteral("^Inst korvalen "),
                                                           QRegularExpression::MultilineOption)))
            << apt.output.toStdString();
    }

    // A person's compiler cache lives in their real home, which this test has moved away: the
    // build finds it again as it would on their machine.
    static QProcessEnvironment BuildEnvironment() {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        if (!environment.contains(QStringLiteral("CCACHE_DIR")) &&
            !qEnvironmentVariableIsEmpty("KV_CCACHE_DIR")) {
            environment.insert(QStringLiteral("CCACHE_DIR"), qEnvironmentVariable("KV_CCACHE_DIR"));
        }
        return environment;
    }

    QString clone_;
};

TEST_F(ReadmeStartTest, TheCommandsBuildStartInstallAndPackTheProgram) {
    const QString sourceDir = qEnvironmentVariable("KV_SOURCE_DIR");
    const QStringList commands = ReadmeCommands(sourceDir);
    ASSERT_GE(commands.size(), 2);
    ASSERT_EQ(commands[0], "scripts/start.sh");
    ASSERT_EQ(commands[1], "scripts/test.sh");
    clone_ = TempHome::Current().Root() + "/clone";
    ASSERT_TRUE(CopySourceTree(sourceDir, clone_));
    ASSERT_FALSE(QFileInfo::exists(clone_ + "/build-release"));

    for (const QString& command : commands) {
        SCOPED_TRACE(command.toStdString());
        if (command == "scripts/start.sh") {
            ASSERT_NO_FATAL_FAILURE(StartCommand(command));
        } else if (command == "scripts/test.sh") {
            continue;  // the suite this test belongs to
        } else if (command.startsWith("cmake --install ")) {
            ASSERT_NO_FATAL_FAILURE(InstallCommand(command));
        } else if (command.startsWith("cpack ")) {
            ASSERT_NO_FATAL_FAILURE(PackageCommand(command));
        } else if (command.startsWith("apt-get install ")) {
            ASSERT_NO_FATAL_FAILURE(AptInstallCommand(command));
        } else {
            FAIL() << "a README command this test does not run";
        }
    }
    Terminate();
    ExpectStoreClosed();
}

}  // namespace
}  // namespace kvtest
