/*
 * Opens an address or a local file in the user's default browser on freedesktop.org desktops.
 * ClassifyTarget turns the text into a Target with a MIME type, and CandidateIds reads the
 * mimeapps.list files for that type in priority order. FindDesktopFile locates each candidate's
 * desktop entry, and CommandFromDesktopFile expands its Exec line into a program and arguments.
 * Open starts the first command that resolves, detached from this process; without one it falls
 * back to xdg-open inside a desktop session, then to x-www-browser.
 */
#include "platform/browser_launcher.h"

#include "platform/desktop_entry.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QUrl>

namespace kv {
namespace {

// What to hand to the browser: a local file (as a path and as a file: URL) or an address.
struct Target {
    // Decides which form Open's fallbacks receive: the path for files, the address otherwise.
    bool isFile = false;
    QString mimeType;
    QString asPath;  // what %f receives
    QString asUrl;   // what %u receives
};

// False only for a file: URL with no local path, or for text that fromUserInput cannot turn into a
// valid address with a scheme.
bool ClassifyTarget(const QString& text, Target* target) {
    static const QRegularExpression schemePattern(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]+):"));
    const QRegularExpressionMatch match = schemePattern.match(text);
    if (match.hasMatch()) {
        const QString scheme = match.captured(1).toLower();
        if (scheme == QLatin1String("file")) {
            const QString path = QUrl(text).toLocalFile();
            if (path.isEmpty()) return false;
            *target = {true, QStringLiteral("text/html"), path, text};
        } else {
            *target = {false, QStringLiteral("x-scheme-handler/") + scheme, text, text};
        }
        return true;
    }
    // Text starting with a slash is a file even when nothing exists there; other text is a file
    // only when it names something existing relative to the working directory.
    if (text.startsWith(QLatin1Char('/')) || QFileInfo::exists(text)) {
        // Absolute, so that the browser can never read the path as one of its options.
        const QString path = QFileInfo(text).absoluteFilePath();
        *target = {true, QStringLiteral("text/html"), path,
                   QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)};
        return true;
    }
    // Anything else, such as "example.com", is left to fromUserInput, which gives that example the
    // http scheme.
    const QUrl url = QUrl::fromUserInput(text);
    if (!url.isValid() || url.scheme().isEmpty()) return false;
    const QString address = url.toString(QUrl::FullyEncoded);
    *target = {false, QStringLiteral("x-scheme-handler/") + url.scheme().toLower(), address,
               address};
    return true;
}

// An unset or empty variable falls back too, since it does not start with a slash.
QString EnvPath(const char* name, const QString& fallback) {
    const QString value = qEnvironmentVariable(name);
    // Relative values are invalid and must be ignored.
    return value.startsWith(QLatin1Char('/')) ? value : fallback;
}

// Only absolute entries are kept; when none remain, the fallback's entries are used, so an unset
// XDG_DATA_DIRS gives /usr/local/share and /usr/share.
QStringList EnvPathList(const char* name, const QString& fallback) {
    QStringList result;
    for (const QString& entry :
         qEnvironmentVariable(name).split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        if (entry.startsWith(QLatin1Char('/'))) result.append(entry);
    }
    if (result.isEmpty()) result = fallback.split(QLatin1Char(':'));
    return result;
}

QString ConfigHome() {
    return EnvPath("XDG_CONFIG_HOME", QDir::homePath() + "/.config");
}
QString DataHome() {
    return EnvPath("XDG_DATA_HOME", QDir::homePath() + "/.local/share");
}
QStringList ConfigDirs() {
    return EnvPathList("XDG_CONFIG_DIRS", QStringLiteral("/etc/xdg"));
}
QStringList DataDirs() {
    return EnvPathList("XDG_DATA_DIRS", QStringLiteral("/usr/local/share:/usr/share"));
}

// The user's own applications directory comes first, so its entries shadow the system ones in
// FindDesktopFile.
QStringList ApplicationDirs() {
    QStringList dirs{DataHome() + "/applications"};
    for (const QString& dir : DataDirs()) dirs.append(dir + "/applications");
    return dirs;
}

// mimeapps.list files, most important first; desktop-specific ones before the general one.
QStringList MimeAppsFiles() {
    QStringList dirs{ConfigHome()};
    dirs += ConfigDirs();
    dirs += ApplicationDirs();
    // XDG_CURRENT_DESKTOP "GNOME:Unity" gives gnome-mimeapps.list and unity-mimeapps.list ahead of
    // mimeapps.list in each directory.
    const QStringList desktops =
        qEnvironmentVariable("XDG_CURRENT_DESKTOP").toLower().split(':', Qt::SkipEmptyParts);
    QStringList files;
    for (const QString& dir : dirs) {
        for (const QString& desktop : desktops)
            files.append(dir + '/' + desktop + "-mimeapps.list");
        files.append(dir + "/mimeapps.list");
    }
    return files;
}

// The MIME type key is matched without regard to case; the first matching key gives its trimmed,
// non-empty IDs in the order written.
QStringList DesktopIdsFor(const QString& file, const QString& group, const QString& mimeType) {
    const QHash<QString, QString> keys = ReadDesktopGroup(file, group);
    for (auto it = keys.cbegin(); it != keys.cend(); ++it) {
        if (it.key().compare(mimeType, Qt::CaseInsensitive) != 0) continue;
        QStringList ids;
        for (const QString& id : it.value().split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            if (!id.trimmed().isEmpty()) ids.append(id.trimmed());
        }
        return ids;
    }
    return {};
}

// Defaults first, then added associations that a more important file has not removed.
QStringList CandidateIds(const QString& mimeType) {
    const QStringList files = MimeAppsFiles();
    QStringList candidates;
    // Defaults from every file are collected in file order, even those that a file listed earlier
    // removes.
    for (const QString& file : files) {
        candidates += DesktopIdsFor(file, QStringLiteral("Default Applications"), mimeType);
    }
    QSet<QString> removed;
    // A removal hides an ID only from files read after the one that removes it, because each
    // file's additions are taken before its removals are recorded.
    for (const QString& file : files) {
        for (const QString& id :
             DesktopIdsFor(file, QStringLiteral("Added Associations"), mimeType)) {
            if (!removed.contains(id)) candidates.append(id);
        }
        for (const QString& id :
             DesktopIdsFor(file, QStringLiteral("Removed Associations"), mimeType)) {
            removed.insert(id);
        }
    }
    // The first occurrence is kept, so a default that appears again as an addition stays in its
    // earlier place.
    candidates.removeDuplicates();
    return candidates;
}

// A desktop-file ID names "a-b.desktop" for applications/a/b.desktop as well.
QString FindDesktopFile(const QString& id) {
    // For "org-foo-bar.desktop" the paths tried are org-foo-bar.desktop, org/foo-bar.desktop and
    // org/foo/bar.desktop, all in one applications directory before the next directory is tried.
    QStringList relativePaths{id};
    QString nested = id;
    for (qsizetype dash = nested.indexOf('-'); dash > 0; dash = nested.indexOf('-', dash + 1)) {
        nested[dash] = '/';
        relativePaths.append(nested);
    }
    for (const QString& dir : ApplicationDirs()) {
        for (const QString& relative : relativePaths) {
            const QString path = dir + '/' + relative;
            if (QFileInfo(path).isFile()) return path;
        }
    }
    return {};
}

// Only the exact word "true" counts after trimming, so "True" or "1" do not.
bool IsTrue(const QString& value) {
    return value.trimmed() == QLatin1String("true");
}

// Expands field codes inside a longer argument, so "--app=%u" becomes "--app=" followed by the
// address; a lone % at the end is kept as written.
QString ExpandInline(const QString& argument, const Target& target, const QString& name,
                     const QString& desktopFile, bool* targetUsed) {
    QString result;
    for (qsizetype i = 0; i < argument.size(); ++i) {
        const QChar c = argument.at(i);
        if (c != QLatin1Char('%') || i + 1 == argument.size()) {
            result += c;
            continue;
        }
        switch (argument.at(++i).unicode()) {
            case '%':
                result += QLatin1Char('%');
                break;
            case 'f':
            case 'F':
                result += target.asPath;
                *targetUsed = true;
                break;
            case 'u':
            case 'U':
                result += target.asUrl;
                *targetUsed = true;
                break;
            case 'c':
                result += name;
                break;
            case 'k':
                result += desktopFile;
                break;
            default:
                // Deprecated and unknown field codes are removed.
                break;
        }
    }
    return result;
}

bool CommandFromDesktopFile(const QString& desktopFile, const Target& target, QString* program,
                            QStringList* arguments) {
    const QHash<QString, QString> entry =
        ReadDesktopGroup(desktopFile, QStringLiteral("Desktop Entry"));
    // A hidden entry counts as deleted, and the next candidate is tried.
    if (IsTrue(entry.value("Hidden"))) return false;
    // TryExec names a program that must exist: an absolute path must be executable and a bare name
    // must be found on PATH, or the entry is skipped.
    const QString tryExec = UnescapeDesktopValue(entry.value("TryExec"));
    if (!tryExec.isEmpty()) {
        const QFileInfo info(tryExec);
        const bool found = info.isAbsolute() ? info.isExecutable()
                                             : !QStandardPaths::findExecutable(tryExec).isEmpty();
        if (!found) return false;
    }
    QStringList split;
    QList<bool> quoted;
    // SplitExec also reports, for each argument, whether it was quoted; a quoted argument is never
    // read as a standalone field code and is kept even when it expands to nothing.
    if (!SplitExec(UnescapeDesktopValue(entry.value("Exec")), &split, &quoted)) return false;
    if (split.isEmpty()) return false;

    const QString name = UnescapeDesktopValue(entry.value("Name"));
    const QString icon = UnescapeDesktopValue(entry.value("Icon"));
    QStringList expanded;
    bool targetUsed = false;
    for (qsizetype i = 0; i < split.size(); ++i) {
        const QString& argument = split.at(i);
        // Standalone field codes count only after the program name; %f and %u pass the target as
        // one whole argument, and %i becomes two arguments or none.
        if (i > 0 && !quoted.at(i)) {
            if (argument == QLatin1String("%f") || argument == QLatin1String("%F")) {
                expanded.append(target.asPath);
                targetUsed = true;
                continue;
            }
            if (argument == QLatin1String("%u") || argument == QLatin1String("%U")) {
                expanded.append(target.asUrl);
                targetUsed = true;
                continue;
            }
            if (argument == QLatin1String("%i")) {
                if (!icon.isEmpty()) expanded << QStringLiteral("--icon") << icon;
                continue;
            }
        }
        const QString result = ExpandInline(argument, target, name, desktopFile, &targetUsed);
        // An argument made only of removed field codes disappears.
        if (result.isEmpty() && !quoted.at(i)) continue;
        expanded.append(result);
    }
    // Without a non-empty program name there is nothing to start.
    if (expanded.isEmpty() || expanded.first().isEmpty()) return false;
    // An entry that takes no file or address still has to be told what to open.
    if (!targetUsed) expanded.append(target.asUrl);
    *program = expanded.takeFirst();
    *arguments = expanded;
    return true;
}

// Does not wait for the program; false when it could not be started.
bool StartDetached(const QString& program, const QStringList& arguments) {
    return QProcess::startDetached(program, arguments);
}

}  // namespace

bool XdgBrowserLauncher::ResolveCommand(const QString& text, QString* program,
                                        QStringList* arguments) {
    Target target;
    if (!ClassifyTarget(text, &target)) return false;
    // Candidates are tried in priority order; one without a desktop file, or one that is hidden,
    // lacks its TryExec program or has an unusable Exec line, gives way to the next.
    for (const QString& id : CandidateIds(target.mimeType)) {
        const QString desktopFile = FindDesktopFile(id);
        if (desktopFile.isEmpty()) continue;
        if (CommandFromDesktopFile(desktopFile, target, program, arguments)) return true;
    }
    return false;
}

bool XdgBrowserLauncher::Open(const QString& text, QString* error) {
    auto fail = [error](const QString& reason) {
        if (error != nullptr) *error = reason;
        return false;
    };
    Target target;
    // Text that is blank or cannot be classified is reported back with the text quoted.
    if (text.trimmed().isEmpty() || !ClassifyTarget(text, &target)) {
        return fail(
            QStringLiteral("\"%1\" is not an address or a file that can be opened.").arg(text));
    }
    QString program;
    QStringList arguments;
    // ResolveCommand classifies the text again; a resolved command that fails to start is reported
    // instead of handing the target to the fallbacks.
    if (ResolveCommand(text, &program, &arguments)) {
        if (StartDetached(program, arguments)) return true;
        return fail(QStringLiteral("Could not start %1.").arg(program));
    }
    // No default application of our own: in a desktop session its opener knows better
    // (and returns at once); elsewhere xdg-open would keep running with the browser.
    const QString fallbackTarget = target.isFile ? target.asPath : target.asUrl;
    if (!qEnvironmentVariable("XDG_CURRENT_DESKTOP").isEmpty() &&
        StartDetached(QStringLiteral("xdg-open"), {fallbackTarget})) {
        return true;
    }
    // Also reached when xdg-open could not be started inside a desktop session.
    if (StartDetached(QStringLiteral("x-www-browser"), {fallbackTarget})) return true;
    return fail(QStringLiteral("No default web browser is set."));
}

}  // namespace kv
