#include "platform/single_instance.h"

#include "platform/paths.h"
#include "platform/platform_log.h"

#include <QDir>

namespace kv {

SingleInstance::SingleInstance(const QString& lockPath)
    : lock_(std::make_unique<QLockFile>(lockPath)) {
    // A running instance never refreshes the lock, so it must never be counted as stale by age.
    lock_->setStaleLockTime(0);
}

bool SingleInstance::TryAcquire() {
    if (lock_->tryLock(0)) return true;
    if (lock_->error() == QLockFile::LockFailedError) return false;
    // A lock that cannot be made at all is no sign of another instance: ending silently
    // would leave the user without the program and without a reason.
    qCWarning(lcPlatform).nospace()
        << "Cannot make the lock file " << lock_->fileName() << " (error " << lock_->error()
        << "); starting without the one-instance check";
    return true;
}

QString SingleInstance::DefaultLockPath() {
    QString folder = RuntimeFolder();
    if (folder.isEmpty()) {
        // Our folder in the temporary folder is held by someone else; the data folder is
        // this user's alone.
        folder = DataFolder();
        QDir().mkpath(folder);
        qCWarning(lcPlatform) << "No private runtime folder; the lock file goes to" << folder;
    }
    return QDir(folder).filePath(QStringLiteral("Korvalen.lock"));
}

}  // namespace kv
