#pragma once

#include <QLockFile>
#include <QString>

#include <memory>

namespace kv {

// One running program per user: a lock file in the user's runtime folder, held until the
// process ends. A lock left by a crashed process of the same user is taken over.
class SingleInstance {
public:
    explicit SingleInstance(const QString& lockPath);
    // False when another instance holds the lock. True when this process now holds it, and
    // also when no lock file can be made at all (logged): that is no sign of another instance.
    [[nodiscard]] bool TryAcquire();
    // "Korvalen.lock" in RuntimeFolder(), which is never shared between users (a folder in
    // the data folder when the temporary folder's is taken); in the data folder itself when
    // there is no runtime folder to be had.
    static QString DefaultLockPath();
    // "Korvalen.socket" beside the lock: where the running instance takes commands from later
    // starts of the program.
    static QString DefaultSocketPath();
    // "Korvalen.import.lock" beside the lock: held by a command-line import that works on the
    // store itself, for as long as it holds the instance lock, so that a program started
    // meanwhile can tell an import from a running instance.
    static QString DefaultImportLockPath();
    // Whether a live process holds the lock at `lockPath` (without taking it).
    static bool IsHeld(const QString& lockPath);

private:
    std::unique_ptr<QLockFile> lock_;
};

// Whether a process with this ID exists (of any user).
bool ProcessAlive(qint64 pid);

}  // namespace kv
