#include "settings/autostart.h"

#include "platform/desktop_entry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace kv {
namespace {

const QString kEntryName = QStringLiteral("Korvalen.desktop");

QString FirstAbsolute(const QString& list, const QString& fallback) {
    for (const QString& entry : list.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        if (entry.startsWith(QLatin1Char('/'))) return entry;
    }
    return fallback;
}

bool Fail(QString* error, const QString& reason) {
    if (error != nullptr) *error = reason;
    return false;
}

// The program that an Exec= value starts, with its quoting and "%%" undone.
QString ExecProgram(const QString& exec) {
    QStringList arguments;
    if (!SplitExec(UnescapeDesktopValue(exec), &arguments) || arguments.isEmpty()) return {};
    return arguments.first().replace(QStringLiteral("%%"), QStringLiteral("%"));
}

}  // namespace

QString AutostartFile(AutostartRoot root) {
    QString folder;
    if (root == AutostartRoot::CurrentUser) {
        folder = FirstAbsolute(qEnvironmentVariable("XDG_CONFIG_HOME"),
                               QDir::homePath() + QStringLiteral("/.config"));
    } else {
        folder = FirstAbsolute(qEnvironmentVariable("XDG_CONFIG_DIRS"), QStringLiteral("/etc/xdg"));
    }
    return folder + QStringLiteral("/autostart/") + kEntryName;
}

bool IsAutostart(AutostartRoot root, const QString& executablePath) {
    if (executablePath.isEmpty()) return false;
    const QHash<QString, QString> entry =
        ReadDesktopGroup(AutostartFile(root), QStringLiteral("Desktop Entry"));
    if (entry.value(QStringLiteral("Hidden")).trimmed() == QLatin1String("true")) return false;
    return ExecProgram(entry.value(QStringLiteral("Exec")))
               .compare(executablePath, Qt::CaseInsensitive) == 0;
}

bool SetAutostart(AutostartRoot root, const QString& executablePath, QString* error) {
    if (executablePath.isEmpty())
        return Fail(error, QStringLiteral("The program's path is unknown."));
    const QString path = AutostartFile(root);
    const QString folder = QFileInfo(path).absolutePath();
    const QString where = root == AutostartRoot::AllUsers ? QStringLiteral("for all users")
                                                          : QStringLiteral("for the current user");
    if (!QDir().mkpath(folder)) {
        return Fail(error, QStringLiteral("Could not turn on the start at log-on %1: the folder "
                                          "%2 could not be created.")
                               .arg(where, folder));
    }
    // Desktop entries want a path with blanks quoted in Exec=.
    const QString exec = EscapeDesktopValue(QuoteExecArgument(executablePath));
    const QString text = QStringLiteral(
                             "[Desktop Entry]\n"
                             "Type=Application\n"
                             "Name=Korvalen\n"
                             "Comment=Internet search one keystroke away\n"
                             "Exec=%1\n"
                             "Terminal=false\n"
                             "X-GNOME-Autostart-enabled=true\n")
                             .arg(exec);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.commit()) {
        return Fail(error, QStringLiteral("Could not turn on the start at log-on %1: %2 could not "
                                          "be written (%3).")
                               .arg(where, path, file.errorString()));
    }
    return true;
}

bool ClearAutostart(AutostartRoot root, QString* error) {
    const QString path = AutostartFile(root);
    QFile file(path);
    if (!file.exists() || file.remove()) return true;
    const QString where = root == AutostartRoot::AllUsers ? QStringLiteral("for all users")
                                                          : QStringLiteral("for the current user");
    return Fail(error, QStringLiteral("Could not turn off the start at log-on %1: %2 could not be "
                                      "removed (%3).")
                           .arg(where, path, file.errorString()));
}

}  // namespace kv
