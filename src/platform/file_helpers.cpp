/*
 * Thin wrappers over QFile, QDir and mkstemps that report failure as false or as an empty string
 * rather than as errors. DeleteFile and EnsureFileFolder accept paths wrapped in double quotes and
 * strip them with StripQuotes, the counterpart of AddQuotes.
 */
#include "platform/file_helpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>
#include <cerrno>
#include <cstdlib>

namespace kv {

QString NewTempFileNameIn(const QString& folder, const QString& suffix) {
    // mkstemps fills in the six X's; the suffix length tells it where they end, e.g.
    // "/tmp/$KVXXXXXX.tmp" with a suffix of 4.
    QByteArray pattern = QFile::encodeName(QDir(folder).filePath(QStringLiteral("$KVXXXXXX")));
    const QByteArray suffixBytes = QFile::encodeName(suffix);
    pattern += suffixBytes;
    // mkstemps creates the file with mode 0600 and fails rather than reuse a name.
    const int fd = mkstemps(pattern.data(), static_cast<int>(suffixBytes.size()));
    if (fd < 0) return {};
    ::close(fd);
    return QFile::decodeName(pattern);
}

QString NewTempFileName() {
    return NewTempFileNameIn(QDir::tempPath(), QStringLiteral(".tmp"));
}

void DeleteFile(const QString& path) {
    const QString bare = StripQuotes(path);
    if (!bare.isEmpty()) QFile::remove(bare);
}

bool FileExists(const QString& path) {
    return !path.isEmpty() && QFileInfo::exists(path);
}

bool WriteBinaryFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    const bool written = file.write(bytes) == bytes.size();
    // A short write or a failed flush both give false.
    return file.flush() && written;
}

bool WriteTextFile(const QString& path, const QString& text) {
    return WriteBinaryFile(path, text.toUtf8());
}

QString ReadTextFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll());
}

QString FileExtension(const QString& path) {
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    // Only an extension of up to seven characters counts: "a.html" gives "html", while a name
    // without a dot gives an empty text.
    if (dot < 0 || path.size() - dot > 8) return {};
    return path.mid(dot + 1);
}

QString AddQuotes(const QString& text) {
    QString result = text.trimmed();
    // Only a quote missing at either end is added: abc" becomes "abc".
    if (!result.startsWith(QLatin1Char('"'))) result.prepend(QLatin1Char('"'));
    if (!result.endsWith(QLatin1Char('"'))) result.append(QLatin1Char('"'));
    return result;
}

QString StripQuotes(const QString& text) {
    QString result = text;
    // At most one quote is removed from each end; a lone " becomes empty.
    if (result.startsWith(QLatin1Char('"'))) result.remove(0, 1);
    if (result.endsWith(QLatin1Char('"'))) result.chop(1);
    return result;
}

bool EnsureFileFolder(const QString& path) {
    const QString bare = StripQuotes(path);
    if (bare.isEmpty()) return false;
    const QFileInfo info(bare);
    // Creates the parent folders, then creates or truncates the file itself, so an existing file
    // loses its contents.
    if (!QDir().mkpath(info.absolutePath())) return false;
    QFile file(bare);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    file.close();
    return true;
}

}  // namespace kv
