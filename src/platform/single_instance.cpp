#include "platform/single_instance.h"

#include "platform/paths.h"
#include "platform/platform_log.h"

#include <QDir>

#include <signal.h>
#include <cerrno>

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

namespace {

QString InstanceFolder() {
    QString folder = RuntimeFolder();
    if (folder.isEmpty()) {
        // Not even a private folder in the data folder could be had: the data folder itself
        // is still this user's alone.
        folder = DataFolder();
        QDir().mkpath(folder);
        qCWarning(lcPlatform) << "No private runtime folder; the lock file goes to" << folder;
    }
    return folder;
}

}  // namespace

bool SingleInstance::IsHeld(const QString& lockPath) {
    qint64 pid = 0;
    QString host;
    QString application;
    if (!QLockFile(lockPath).getLockInfo(&pid, &host, &application)) return false;
    return ProcessAlive(pid);
}

bool ProcessAlive(qint64 pid) {
    return pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
}

QString SingleInstance::DefaultLockPath() {
    return QDir(InstanceFolder()).filePath(QStringLiteral("Korvalen.lock"));
}

QString SingleInstance::DefaultImportLockPath() {
    return QDir(InstanceFolder()).filePath(QStringLiteral("Korvalen.import.lock"));
}

QString SingleInstance::DefaultSocketPath() {
    return QDir(InstanceFolder()).filePath(QStringLiteral("Korvalen.socket"));
}

}  // namespace kv
