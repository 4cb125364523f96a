/*
 * Stages the program's predictable folder in the test's temporary folder as already held before
 * the program makes it, either as an open folder given to another account or as a link.
 * PossibleTakeovers decides which ways this process can stage, and TakeOwnFolderInTemp builds the
 * chosen one under TempHome::Current(), so a TempHome must exist before any of these are called.
 */
#include "support/taken_temp_folder.h"

#include "support/temp_home.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace kvtest {
namespace {

// Stands for another account on the machine.
constexpr uid_t kOtherUser = 65534;

}  // namespace

QList<Takeover> PossibleTakeovers() {
    // Only root can chown a folder to another account, so that way is offered only when the
    // effective uid is 0, and it comes first so StrongestTakeover picks it.
    if (::geteuid() == 0) return {Takeover::kOpenFolderOfAnotherUser, Takeover::kLink};
    return {Takeover::kLink};
}

Takeover StrongestTakeover() {
    return PossibleTakeovers().first();
}

QString OwnFolderInTemp() {
    // The folder sits under the TempHome's own tmp folder, not the system one; for uid 1000 it
    // ends in "/tmp/Korvalen-1000".
    return TempHome::Current().TempDir() + QStringLiteral("/Korvalen-%1").arg(::geteuid());
}

QString RuntimeFolderInData() {
    return TempHome::Current().DataHome() + QStringLiteral("/Korvalen/Runtime");
}

bool TakeOwnFolderInTemp(Takeover how) {
    ::unsetenv("XDG_RUNTIME_DIR");
    const QString folder = OwnFolderInTemp();
    const QByteArray native = QFile::encodeName(folder);
    bool staged = false;
    switch (how) {
        case Takeover::kOpenFolderOfAnotherUser:
            // chmod past the umask.
            staged = ::mkdir(native.constData(), 0777) == 0 &&
                     ::chmod(native.constData(), 0777) == 0 &&
                     ::chown(native.constData(), kOtherUser, kOtherUser) == 0;
            break;
        case Takeover::kLink: {
            // To a folder of our own: even a harmless-looking target is not followed.
            const QString target = TempHome::Current().Root() + QStringLiteral("/link-target");
            staged = QDir().mkpath(target) && QFile::link(target, folder);
            break;
        }
    }
    // The expectation marks the running test failed, while the false return lets the caller stop
    // early.
    EXPECT_TRUE(staged) << "cannot stage " << folder.toStdString();
    return staged;
}

}  // namespace kvtest
