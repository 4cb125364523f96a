/*
 * Handles the files around a store database: building a replacement beside it, moving it into
 * place, and clearing files left by an interrupted run. NewFileBeside creates an empty file of its
 * own, named after the store plus ".kvnew-" and six random letters or digits. RenameIntoPlace
 * fsyncs it, copies the old file's permission bits, removes the old journals, renames it over the
 * store and fsyncs the folder. RemoveStoreLeftovers deletes names that IsLeftoverName recognises,
 * both in the folder of the given path and in the folder of the file its links lead to. Errors
 * come back as StoreError values with SQLite codes and the system's message.
 */
#include "store/store_files.h"

#include "store/store_log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace kv {
namespace {

constexpr char kBuildMark[] = ".kvnew-";
constexpr int kUniqueLength = 6;
// More links than this in a row is a loop.
constexpr int kMaxLinks = 40;
constexpr const char* kJournalSuffixes[] = {"-journal", "-wal", "-shm"};

QByteArray Native(const QString& path) {
    return QFile::encodeName(path);
}

StoreError SystemError(int code, const char* doing, const QString& path) {
    return {code,
            QStringLiteral("%1 %2: %3")
                .arg(QLatin1String(doing), path, QString::fromLocal8Bit(std::strerror(errno)))};
}

QString UniquePart() {
    static constexpr char kChars[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString part;
    for (int i = 0; i < kUniqueLength; ++i) {
        // bounded(size - 1) leaves out the array's terminating null, so only the 62 letters and
        // digits can be drawn.
        part += QLatin1Char(kChars[QRandomGenerator::global()->bounded(int(sizeof kChars) - 1)]);
    }
    return part;
}

bool Sync(const QString& path) {
    // fsync needs a descriptor; opening read-only also serves for a folder, which RenameIntoPlace
    // syncs through this.
    const int fd = ::open(Native(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

QString FolderOf(const QString& path) {
    return QFileInfo(path).absolutePath();
}

bool IsUniquePart(QStringView text) {
    if (text.size() != kUniqueLength) return false;
    for (const QChar c : text) {
        const bool letterOrDigit = (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
                                   (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
                                   (c >= QLatin1Char('0') && c <= QLatin1Char('9'));
        if (!letterOrDigit) return false;
    }
    return true;
}

// Whether `name` is one of our own files beside the store called `storeName`: a build of it
// (`<store>.kvnew-XXXXXX`) or an old compaction's copy (`$KVXXXXXX.tmp`), each with or without
// a journal's suffix. Compared by hand: this runs at every start, where a regular expression
// would load its engine for one folder listing.
bool IsLeftoverName(QStringView name, const QString& storeName) {
    for (const char* suffix : kJournalSuffixes) {
        if (name.endsWith(QLatin1String(suffix))) {
            // Only the first suffix found is cut, so a name carrying two journal suffixes keeps
            // the inner one and is not recognised.
            name.chop(qsizetype(std::strlen(suffix)));
            break;
        }
    }
    const QLatin1String buildMark(kBuildMark);
    if (name.startsWith(storeName) && name.mid(storeName.size()).startsWith(buildMark))
        return IsUniquePart(name.mid(storeName.size() + buildMark.size()));
    const QLatin1String copyStart("$KV"), copyEnd(".tmp");
    // The middle must be exactly six letters or digits: "$KVa1B2c3.tmp" matches, "$KVab.tmp" does
    // not.
    return name.startsWith(copyStart) && name.endsWith(copyEnd) &&
           IsUniquePart(
               name.mid(copyStart.size(), name.size() - copyStart.size() - copyEnd.size()));
}

}  // namespace

QString LinkTarget(const QString& path) {
    QString current = path;
    // After kMaxLinks steps the last path reached is returned, and that path may itself still be a
    // link.
    for (int i = 0; i < kMaxLinks; ++i) {
        const QFileInfo info(current);
        if (!info.isSymLink()) return current;
        current = info.symLinkTarget();
    }
    return current;
}

QString NewFileBeside(const QString& storePath, StoreError& error) {
    const QString stem = storePath + QLatin1String(kBuildMark);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString candidate = stem + UniquePart();
        const int fd =
            ::open(Native(candidate).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0) {
            ::close(fd);
            return candidate;
        }
        if (errno != EEXIST) break;
    }
    // The message shows the stem followed by XXXXXX, since the attempts tried several different
    // names.
    error = SystemError(SQLITE_CANTOPEN, "Cannot create", stem + QStringLiteral("XXXXXX"));
    return {};
}

bool RenameIntoPlace(const QString& built, const QString& storePath, StoreError& error) {
    if (!Sync(built)) {
        error = SystemError(SQLITE_IOERR, "Cannot write", built);
        return false;
    }
    struct stat replaced {};
    // When no store exists yet, stat fails and the built file keeps the 0644 mode it was created
    // with, less the umask.
    if (::stat(Native(storePath).constData(), &replaced) == 0 &&
        ::chmod(Native(built).constData(), replaced.st_mode & 07777) != 0) {
        error = SystemError(SQLITE_IOERR, "Cannot set the mode of", built);
        return false;
    }
    // The old database's journals are removed before the rename so that they are not taken as
    // belonging to the new file.
    for (const char* suffix : kJournalSuffixes) QFile::remove(storePath + QLatin1String(suffix));
    if (std::rename(Native(built).constData(), Native(storePath).constData()) != 0) {
        error = SystemError(SQLITE_IOERR, "Cannot rename into place", storePath);
        return false;
    }
    // The rename itself lasts only once the folder is on disk.
    if (!Sync(FolderOf(storePath))) {
        qCWarning(lcStore) << "The folder of" << storePath
                           << "could not be synced:" << std::strerror(errno);
    }
    return true;
}

void RemoveWithJournals(const QString& path) {
    QFile::remove(path);
    for (const char* suffix : kJournalSuffixes) QFile::remove(path + QLatin1String(suffix));
}

int RemoveStoreLeftovers(const QString& storePath) {
    int removed = 0;
    // Old compactions left their copies beside the path as given, new builds go beside the
    // file a link leads to: both folders are looked at.
    QStringList looked;
    // When the store is not a link, LinkTarget returns the same path, and the folder check below
    // skips the second pass.
    for (const QString& path : {storePath, LinkTarget(storePath)}) {
        const QFileInfo store(path);
        const QString folder = store.absolutePath();
        if (looked.contains(folder)) continue;
        looked << folder;
        const QDir dir(folder);
        for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
            // Matched against each path's own file name, so builds named after a link and after
            // its target are both recognised.
            if (!IsLeftoverName(name, store.fileName())) continue;
            const QString leftover = dir.filePath(name);
            if (QFile::remove(leftover)) {
                ++removed;
                qCInfo(lcStore) << "Removed" << leftover << "left by an interrupted run";
            } else {
                qCWarning(lcStore) << "Cannot remove" << leftover << "left by an interrupted run";
            }
        }
    }
    return removed;
}

}  // namespace kv
