#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

// Reading and writing the small part of the freedesktop.org desktop-entry format that the
// program needs: the keys of one group, string escapes and the quoting rules of Exec=.
namespace kv {

// The keys of one group ("Desktop Entry", "Default Applications", ...) of a desktop-entry
// style file, values still escaped; localized keys ("Name[de]") are kept under their full
// name. The first occurrence of a key wins. Empty when the file or the group is missing.
QHash<QString, QString> ReadDesktopGroup(const QString& path, const QString& group);

// The string escapes of a value: \s \n \t \r \\ (and back).
QString UnescapeDesktopValue(const QString& value);
QString EscapeDesktopValue(const QString& value);

// Splits an unescaped Exec= value into its arguments by the desktop-entry quoting rules
// (blanks separate, "..." quotes, and inside quotes a backslash escapes " ` $ \). Field codes
// are left in place; an argument that was quoted is marked in *quoted (same length as the
// result). Returns false for an unterminated quote or a stray backslash.
[[nodiscard]] bool SplitExec(const QString& exec, QStringList* arguments,
                             QList<bool>* quoted = nullptr);

// One argument quoted for Exec= when it holds a reserved character, with "%" doubled so it
// cannot be read as a field code. The result still needs EscapeDesktopValue.
QString QuoteExecArgument(const QString& argument);

}  // namespace kv
