#include "store/store_files.h"

#include "store/store_log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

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
        part += QLatin1Char(kChars[QRandomGenerator::global()->bounded(int(sizeof kChars) - 1)]);
    }
    return part;
}

bool Sync(const QString& path) {
    const int fd = ::open(Native(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

QString FolderOf(const QString& path) {
    return QFileInfo(path).absolutePath();
}

// What we name our own files beside the store called `storeName`, journals included.
QRegularExpression LeftoverName(const QString& storeName) {
    return QRegularExpression(QStringLiteral("^(?:%1%2[A-Za-z0-9]{%3}|\\$KV[A-Za-z0-9]{6}\\.tmp)"
                                             "(?:-journal|-wal|-shm)?$")
                                  .arg(QRegularExpression::escape(storeName),
                                       QRegularExpression::escape(QLatin1String(kBuildMark)))
                                  .arg(kUniqueLength));
}

}  // namespace

QString LinkTarget(const QString& path) {
    QString current = path;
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
    error = SystemError(SQLITE_CANTOPEN, "Cannot create", stem + QStringLiteral("XXXXXX"));
    return {};
}

bool RenameIntoPlace(const QString& built, const QString& storePath, StoreError& error) {
    if (!Sync(built)) {
        error = SystemError(SQLITE_IOERR, "Cannot write", built);
        return false;
    }
    struct stat replaced {};
    if (::stat(Native(storePath).constData(), &replaced) == 0 &&
        ::chmod(Native(built).constData(), replaced.st_mode & 07777) != 0) {
        error = SystemError(SQLITE_IOERR, "Cannot set the mode of", built);
        return false;
    }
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
    for (const QString& path : {storePath, LinkTarget(storePath)}) {
        const QFileInfo store(path);
        const QString folder = store.absolutePath();
        if (looked.contains(folder)) continue;
        looked << folder;
        const QRegularExpression ours = LeftoverName(store.fileName());
        const QDir dir(folder);
        for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
            if (!ours.match(name).hasMatch()) continue;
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
