/*
 * Reads and writes the parts of desktop-entry files the program uses, with no state shared between
 * functions. ReadDesktopGroup returns values still escaped. A caller passes an Exec= value through
 * UnescapeDesktopValue before SplitExec breaks it into arguments. Going the other way,
 * QuoteExecArgument quotes each argument, and the result still goes through EscapeDesktopValue.
 */
#include "platform/desktop_entry.h"

#include <QFile>

namespace kv {

QHash<QString, QString> ReadDesktopGroup(const QString& path, const QString& group) {
    QHash<QString, QString> keys;
    QFile file(path);
    // An unreadable file gives the same empty result as a missing group.
    if (!file.open(QIODevice::ReadOnly)) return keys;
    const QString header = QLatin1Char('[') + group + QLatin1Char(']');
    bool inGroup = false;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    for (QString line : lines) {
        // Lines of files with CRLF endings lose their trailing '\r' here.
        if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
        const QString trimmed = line.trimmed();
        // Blank lines and comments are skipped everywhere, including before the first header.
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('#'))) continue;
        if (trimmed.startsWith(QLatin1Char('['))) {
            // A group may appear only once; a repeated header ends the one we read.
            if (inGroup) break;
            // The trimmed header must match exactly and case-sensitively, e.g. "[Desktop Entry]".
            // Any other header leaves inGroup false, so its keys are skipped.
            inGroup = trimmed == header;
            continue;
        }
        if (!inGroup) continue;
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // -1 means there is no '=' and 0 means the key is empty; both lines are skipped. "Name =
        // x" gives key "Name" and value "x".
        if (equals <= 0) continue;
        const QString key = line.left(equals).trimmed();
        if (!keys.contains(key)) keys.insert(key, line.mid(equals + 1).trimmed());
    }
    return keys;
}

QString UnescapeDesktopValue(const QString& value) {
    QString result;
    result.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        // A backslash at the very end is kept as it is.
        if (c != QLatin1Char('\\') || i + 1 == value.size()) {
            result += c;
            continue;
        }
        const QChar next = value.at(++i);
        switch (next.unicode()) {
            case 's':
                result += QLatin1Char(' ');
                break;
            case 'n':
                result += QLatin1Char('\n');
                break;
            case 't':
                result += QLatin1Char('\t');
                break;
            case 'r':
                result += QLatin1Char('\r');
                break;
            case '\\':
                result += QLatin1Char('\\');
                break;
            // Example: "a\sb" becomes "a b", while the two characters backslash and '$' stay as
            // they are for SplitExec to read.
            default:
                // Not a string escape: the backslash belongs to the value (Exec= quoting).
                result += c;
                result += next;
                break;
        }
    }
    return result;
}

QString EscapeDesktopValue(const QString& value) {
    QString result;
    result.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        switch (c.unicode()) {
            case '\\':
                result += QStringLiteral("\\\\");
                break;
            case '\n':
                result += QStringLiteral("\\n");
                break;
            case '\t':
                result += QStringLiteral("\\t");
                break;
            case '\r':
                result += QStringLiteral("\\r");
                break;
            case ' ':
                // Only a leading blank would be lost when the value is read back.
                result += i == 0 ? QStringLiteral("\\s") : QStringLiteral(" ");
                break;
            default:
                result += c;
                break;
        }
    }
    return result;
}

bool SplitExec(const QString& exec, QStringList* arguments, QList<bool>* quoted) {
    arguments->clear();
    if (quoted != nullptr) quoted->clear();
    QString current;
    bool inArgument = false;
    bool inQuotes = false;
    bool argumentQuoted = false;
    // Appends only once an argument has begun, so runs of blanks add nothing. An empty "" still
    // adds an empty argument, because its opening quote marks the argument as begun.
    auto finish = [&] {
        if (!inArgument) return;
        arguments->append(current);
        if (quoted != nullptr) quoted->append(argumentQuoted);
        current.clear();
        inArgument = false;
        argumentQuoted = false;
    };
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec.at(i);
        if (inQuotes) {
            if (c == QLatin1Char('"')) {
                inQuotes = false;
            } else if (c == QLatin1Char('\\')) {
                // Any character after a backslash inside quotes is copied without the backslash; a
                // backslash as the last character fails.
                if (i + 1 == exec.size()) return false;
                current += exec.at(++i);
            } else {
                current += c;
            }
            continue;
        }
        if (c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n')) {
            finish();
        } else if (c == QLatin1Char('"')) {
            inQuotes = true;
            inArgument = true;
            argumentQuoted = true;
        } else if (c == QLatin1Char('\\')) {
            // Not allowed unquoted, but common in the wild: read it as a shell would.
            if (i + 1 == exec.size()) return false;
            current += exec.at(++i);
            inArgument = true;
        } else {
            current += c;
            inArgument = true;
        }
    }
    // On failure, *arguments and *quoted keep whatever arguments were finished before the error.
    if (inQuotes) return false;
    finish();
    return true;
}

QString QuoteExecArgument(const QString& argument) {
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    QString doubled = argument;
    // The '%' is doubled before the reserved-character check, so "50%" comes back unquoted as
    // "50%%".
    doubled.replace(QLatin1Char('%'), QStringLiteral("%%"));
    // An empty argument is always quoted, giving "", so that it survives splitting.
    bool needsQuotes = doubled.isEmpty();
    for (const QChar c : doubled) {
        if (reserved.contains(c)) {
            needsQuotes = true;
            break;
        }
    }
    if (!needsQuotes) return doubled;
    QString result = QStringLiteral("\"");
    // Example: x$y becomes "x\$y"; a plain blank, as in a b, only needs the quotes: "a b".
    for (const QChar c : doubled) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') ||
            c == QLatin1Char('\\')) {
            result += QLatin1Char('\\');
        }
        result += c;
    }
    result += QLatin1Char('"');
    return result;
}

}  // namespace kv
