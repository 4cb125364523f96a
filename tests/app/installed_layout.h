#pragma once

#include <QString>
#include <QStringList>

namespace kvtest {

// The files an installation of Korvalen puts below its prefix (paths relative to it), as
// `cmake --install` and the Debian package lay them out.
QStringList InstalledFiles();

// What is missing or broken in an installation below `prefixDir` (the folder that stands for
// the prefix, such as "<DESTDIR>/usr"), one line each: files that are not there, programs that
// cannot run, icons that are not the program's picture at their size. Empty when whole.
QStringList InstallationProblems(const QString& prefixDir);

// A program's outcome, run to its end with a time limit.
struct ToolRun {
    bool finished = false;
    int exitCode = -1;
    QString output;
    QString errors;
};
ToolRun RunTool(const QString& program, const QStringList& arguments, int timeoutMs = 120000,
                const QStringList& environment = {});

}  // namespace kvtest
