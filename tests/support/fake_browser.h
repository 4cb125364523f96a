#pragma once

#include <QString>
#include <QStringList>

namespace kvtest {

// Makes a recording script the default browser of the current TempHome: a desktop entry in
// $XDG_DATA_HOME/applications and $XDG_CONFIG_HOME/mimeapps.list for http, https, mailto and
// local HTML files. The script logs every argument it is started with, one per line, and
// keeps a copy of every local .html file it is handed (the program deletes its pages later).
class FakeBrowser {
public:
    // execArguments follow the script in the entry's Exec= line.
    explicit FakeBrowser(const QString& execArguments = QStringLiteral("%u"));

    QString DesktopFile() const;
    QString Script() const;
    // Every argument received so far, in order.
    QStringList Received() const;
    // Pumps the event loop until at least n arguments arrived or the time is up.
    bool WaitForCount(int n, int timeoutMs) const;
    // The copy of the page behind the index-th argument; empty when it was no .html file.
    QString CopiedPage(int index) const;
    QString CopiedPageFile(int index) const;

private:
    struct Entry {
        QString argument;
        QString copy;
    };
    QList<Entry> Entries() const;

    QString dir_;
};

}  // namespace kvtest
