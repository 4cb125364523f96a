#pragma once

#include <QList>
#include <QString>

namespace kvtest {

// How another local user can hold the program's predictable folder in the shared temporary
// folder before the program makes it.
enum class Takeover {
    kOpenFolderOfAnotherUser,  // mkdir -m777 by another account (only root can stand in)
    kLink,                     // a link to somewhere else, which anyone can make
};

// The ways this test process can stage: both as root, only the link otherwise.
QList<Takeover> PossibleTakeovers();
// The strongest of those: another user's open folder when possible.
Takeover StrongestTakeover();

// This user's predictable folder in the test's temporary folder, "Korvalen-<uid>".
QString OwnFolderInTemp();
// Where the program keeps its session files when that name is taken: its data folder's.
QString RuntimeFolderInData();

// Leaves the test without XDG_RUNTIME_DIR and makes OwnFolderInTemp() first, the given way.
// False (with a test failure) when it could not be staged.
bool TakeOwnFolderInTemp(Takeover how);

}  // namespace kvtest
