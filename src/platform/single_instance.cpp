#include "platform/single_instance.h"

#include "platform/paths.h"

namespace kv {

SingleInstance::SingleInstance(const QString& lockPath)
    : lock_(std::make_unique<QLockFile>(lockPath)) {
    // A running instance never refreshes the lock, so it must never be counted as stale by age.
    lock_->setStaleLockTime(0);
}

bool SingleInstance::TryAcquire() {
    return lock_->tryLock(0);
}

QString SingleInstance::DefaultLockPath() {
    return RuntimeFolder() + QStringLiteral("/Korvalen.lock");
}

}  // namespace kv
