#pragma once

#include "support/qt_printers.h"

#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace kvtest {

// A private home for one test: the XDG folders, the runtime folder and TMPDIR all point
// below one temporary folder, removed when the test ends.
class TempHome {
public:
    TempHome();
    ~TempHome();
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;

    QString Root() const { return dir_.path(); }
    QString DataHome() const { return Root() + "/data"; }
    QString ConfigHome() const { return Root() + "/config"; }
    QString ConfigDirs() const { return Root() + "/etc-xdg"; }
    QString RuntimeDir() const { return Root() + "/runtime"; }
    QString TempDir() const { return Root() + "/tmp"; }
    QString StorePath() const { return DataHome() + "/Korvalen/Data.kvd"; }

    // The home of the test that is running now.
    static TempHome& Current();

private:
    QTemporaryDir dir_;
};

// Installed by the test main: gives every test its own TempHome.
void InstallTempHomePerTest();

}  // namespace kvtest
