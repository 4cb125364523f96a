#include "settings/autostart.h"

#include "platform/desktop_entry.h"
#include "platform/platform_log.h"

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

QHash<QString, QString> ReadEntry(AutostartRoot root) {
    return ReadDesktopGroup(AutostartFile(root), QStringLiteral("Desktop Entry"));
}

// How a desktop's session settings turn a log-on start off while keeping the entry.
bool IsTurnedOff(const QHash<QString, QString>& entry) {
    return entry.value(QStringLiteral("Hidden")).trimmed() == QLatin1String("true");
}

// The whole command, quoting and "%%" undone, must be the executable's path: an entry that
// adds arguments starts the program some other way than we would.
bool CommandIsExactly(const QString& exec, const QString& executablePath) {
    QStringList arguments;
    if (!SplitExec(UnescapeDesktopValue(exec), &arguments) || arguments.size() != 1) {
        return false;
    }
    return arguments.first()
               .replace(QStringLiteral("%%"), QStringLiteral("%"))
               .compare(executablePath, Qt::CaseInsensitive) == 0;
}

QString Where(AutostartRoot root) {
    return root == AutostartRoot::AllUsers ? QStringLiteral("for all users")
                                           : QStringLiteral("for the current user");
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
    const QHash<QString, QString> entry = ReadEntry(root);
    if (IsTurnedOff(entry)) return false;
    if (!CommandIsExactly(entry.value(QStringLiteral("Exec")), executablePath)) return false;
    // The user's entry of the same name stands in for the all-users one: turned off, it keeps
    // the all-users start from happening for this user.
    return root == AutostartRoot::CurrentUser ||
           !IsTurnedOff(ReadEntry(AutostartRoot::CurrentUser));
}

bool SetAutostart(AutostartRoot root, const QString& executablePath, QString* error) {
    if (executablePath.isEmpty())
        return Fail(error, QStringLiteral("The program's path is unknown."));
    const QString path = AutostartFile(root);
    const QString folder = QFileInfo(path).absolutePath();
    const QString where = Where(root);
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
    // A user's entry that the desktop turned off would keep the new all-users start from
    // happening for this user, who has just asked for it.
    QString notRemoved;
    if (root == AutostartRoot::AllUsers && IsTurnedOff(ReadEntry(AutostartRoot::CurrentUser)) &&
        !ClearAutostart(AutostartRoot::CurrentUser, &notRemoved)) {
        // The entry asked for is written; the settings dialog shows the start as off.
        qCWarning(lcPlatform) << "The start for all users is on, but not for this user:"
                              << notRemoved;
    }
    return true;
}

bool ClearAutostart(AutostartRoot root, QString* error) {
    const QString path = AutostartFile(root);
    QFile file(path);
    if (!file.exists() || file.remove()) return true;
    return Fail(error, QStringLiteral("Could not turn off the start at log-on %1: %2 could not be "
                                      "removed (%3).")
                           .arg(Where(root), path, file.errorString()));
}

}  // namespace kv
