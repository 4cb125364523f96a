/*
 * Manages one GNOME custom keyboard shortcut by running the gsettings tool. InstallGnomeShortcut
 * writes name, command and binding to the relocatable entry schema at a fixed path, then adds that
 * path to the media-keys custom-keybindings list. RemoveGnomeShortcut takes the path out of the
 * list and resets the three keys, while GnomeShortcutInstalled only reads the list. The list
 * travels as GVariant text, read by ParseGVariantStringArray and written by
 * FormatGVariantStringArray. Each gsettings run is synchronous and logs its own failure.
 */
#include "platform/gnome_custom_shortcut.h"

#include "platform/platform_log.h"

#include <QProcess>

namespace kv {
namespace {

const QString kListSchema = QStringLiteral("org.gnome.settings-daemon.plugins.media-keys");
const QString kListKey = QStringLiteral("custom-keybindings");
const QString kEntrySchema =
    QStringLiteral("org.gnome.settings-daemon.plugins.media-keys.custom-keybinding");
// Each of the three waits in RunGsettings may use the full ten seconds, so one run can block for
// about thirty.
constexpr int kToolWaitMs = 10000;

struct ToolResult {
    bool ok = false;
    QString output;
    QString error;
};

ToolResult RunGsettings(const QStringList& arguments) {
    ToolResult result;
    QProcess tool;
    tool.start(QStringLiteral("gsettings"), arguments);
    if (!tool.waitForStarted(kToolWaitMs)) {
        result.error = QStringLiteral("gsettings could not be started: %1").arg(tool.errorString());
    } else if (!tool.waitForFinished(kToolWaitMs)) {
        // A tool that hangs is killed and reaped before the failure is reported.
        tool.kill();
        tool.waitForFinished(kToolWaitMs);
        result.error = QStringLiteral("gsettings did not finish");
    } else if (tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0) {
        // The message names the subcommand, which is the first argument (e.g. "set"), followed by
        // the tool's stderr.
        result.error = QStringLiteral("gsettings %1 failed: %2")
                           .arg(arguments.value(0),
                                QString::fromLocal8Bit(tool.readAllStandardError()).trimmed());
    } else {
        result.ok = true;
        result.output = QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
    }
    if (!result.ok) qCWarning(lcPlatform).noquote() << result.error;
    return result;
}

QString EntrySchemaAtPath() {
    // A relocatable schema is addressed as "schema:path", and the path ends in '/'.
    return kEntrySchema + QLatin1Char(':') + GnomeShortcutPath();
}

std::optional<QStringList> ReadList(QString* error) {
    const ToolResult read = RunGsettings({QStringLiteral("get"), kListSchema, kListKey});
    if (!read.ok) {
        if (error) *error = read.error;
        return std::nullopt;
    }
    std::optional<QStringList> list = ParseGVariantStringArray(read.output);
    if (!list) {
        const QString why = QStringLiteral("unreadable %1 list: %2").arg(kListKey, read.output);
        qCWarning(lcPlatform).noquote() << why;
        if (error) *error = why;
    }
    return list;
}

bool Set(const QString& schema, const QString& key, const QString& value, QString* error) {
    const ToolResult written = RunGsettings({QStringLiteral("set"), schema, key, value});
    // `error` is left untouched on success.
    if (!written.ok && error) *error = written.error;
    return written.ok;
}

QString QuotedGVariantString(const QString& text) {
    QString escaped = text;
    // Backslashes are doubled before quotes are escaped, so the backslashes added for quotes are
    // not doubled again: it's becomes 'it\'s'.
    escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    escaped.replace(QLatin1Char('\''), QLatin1String("\\'"));
    return QLatin1Char('\'') + escaped + QLatin1Char('\'');
}

}  // namespace

QString GnomeShortcutPath() {
    return QStringLiteral(
        "/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/"
        "korvalen/");
}

bool InstallGnomeShortcut(const GnomeShortcut& shortcut, QString* error) {
    std::optional<QStringList> list = ReadList(error);
    if (!list) return false;
    // The entry's keys first: a path in the list without them would be an empty shortcut.
    const QString schema = EntrySchemaAtPath();
    if (!Set(schema, QStringLiteral("name"), QuotedGVariantString(shortcut.name), error) ||
        !Set(schema, QStringLiteral("command"), QuotedGVariantString(shortcut.command), error) ||
        !Set(schema, QStringLiteral("binding"), QuotedGVariantString(shortcut.accelerator),
             error)) {
        return false;
    }
    // The keys above have already been rewritten, so installing again updates the shortcut in
    // place without touching the list.
    if (list->contains(GnomeShortcutPath())) return true;
    list->append(GnomeShortcutPath());
    return Set(kListSchema, kListKey, FormatGVariantStringArray(*list), error);
}

bool RemoveGnomeShortcut(QString* error) {
    std::optional<QStringList> list = ReadList(error);
    if (!list) return false;
    // The list is written back only when the path was in it; the keys are reset in either case.
    if (list->removeAll(GnomeShortcutPath()) > 0 &&
        !Set(kListSchema, kListKey, FormatGVariantStringArray(*list), error)) {
        return false;
    }
    for (const char* key : {"name", "command", "binding"}) {
        const ToolResult reset =
            RunGsettings({QStringLiteral("reset"), EntrySchemaAtPath(), QLatin1String(key)});
        if (!reset.ok) {
            if (error) *error = reset.error;
            return false;
        }
    }
    return true;
}

// nullopt means the list could not be read, which is not the same as false.
std::optional<bool> GnomeShortcutInstalled() {
    std::optional<QStringList> list = ReadList(nullptr);
    if (!list) return std::nullopt;
    return list->contains(GnomeShortcutPath());
}

std::optional<QStringList> ParseGVariantStringArray(const QString& input) {
    QString text = input.trimmed();
    // gsettings prints an empty string array with a type annotation, as "@as []".
    if (text.startsWith(QLatin1String("@as"))) text = text.mid(3).trimmed();
    if (!text.startsWith(QLatin1Char('[')) || !text.endsWith(QLatin1Char(']'))) {
        return std::nullopt;
    }
    QStringList items;
    qsizetype at = 1;
    const qsizetype end = text.size() - 1;
    // `end` is the index of the closing ']', so the bracket is never read as part of an item.
    auto skipBlanks = [&] {
        while (at < end && text[at].isSpace()) ++at;
    };
    skipBlanks();
    while (at < end) {
        const QChar quote = text[at];
        // Each item must open with ' or ", and only the same character closes it, so "it's" parses
        // as one item.
        if (quote != QLatin1Char('\'') && quote != QLatin1Char('"')) return std::nullopt;
        ++at;
        QString item;
        bool closed = false;
        while (at < end) {
            const QChar c = text[at++];
            if (c == QLatin1Char('\\') && at < end) {
                item += text[at++];
            } else if (c == quote) {
                closed = true;
                break;
            } else {
                item += c;
            }
        }
        if (!closed) return std::nullopt;
        items << item;
        skipBlanks();
        if (at < end) {
            if (text[at] != QLatin1Char(',')) return std::nullopt;
            ++at;
            skipBlanks();
            // A trailing comma, as in ['a', ], is rejected.
            if (at == end) return std::nullopt;
        }
    }
    return items;
}

QString FormatGVariantStringArray(const QStringList& items) {
    QStringList quoted;
    for (const QString& item : items) quoted << QuotedGVariantString(item);
    // Example: a, b gives "['a', 'b']", and an empty list gives "[]".
    return QLatin1Char('[') + quoted.join(QStringLiteral(", ")) + QLatin1Char(']');
}

}  // namespace kv
