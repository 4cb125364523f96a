#pragma once

#include <QLockFile>
#include <QString>

#include <memory>

namespace kv {

// One running program per user: a lock file in the user's runtime folder, held until the
// process ends. A lock left by a crashed process is taken over.
class SingleInstance {
public:
    explicit SingleInstance(const QString& lockPath);
    // True when this process now holds the lock; false when another instance does.
    bool TryAcquire();
    static QString DefaultLockPath();

private:
    std::unique_ptr<QLockFile> lock_;
};

}  // namespace kv
