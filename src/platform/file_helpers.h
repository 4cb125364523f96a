#pragma once

#include <QByteArray>
#include <QString>

// Small file and path operations shared by the store, the settings and search dispatch.
// Each traps its own errors and gives a neutral result.
namespace kv {

// Creates a new, empty file "$KV<unique>.tmp" (mode 0600) in the temporary folder and
// returns its full path; an empty text when no file could be made.
QString NewTempFileName();
// Same, in a chosen folder with a chosen suffix (".tmp", ".html", ...).
QString NewTempFileNameIn(const QString& folder, const QString& suffix);

void DeleteFile(const QString& path);
bool FileExists(const QString& path);
// Writes the text as UTF-8 bytes; false when the file could not be written whole.
[[nodiscard]] bool WriteTextFile(const QString& path, const QString& text);
[[nodiscard]] bool WriteBinaryFile(const QString& path, const QByteArray& bytes);
QString ReadTextFile(const QString& path);
QString FileExtension(const QString& path);
QString AddQuotes(const QString& text);
QString StripQuotes(const QString& text);
// Makes every folder of the path exist and leaves an empty file at the path.
[[nodiscard]] bool EnsureFileFolder(const QString& path);

}  // namespace kv
