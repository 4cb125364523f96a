#pragma once

#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QString>
#include <QStringList>

#include <optional>

namespace kvtest {

// A throw-away sway on the headless backend, and the programs run in it. sway refuses to run
// as root, so as root everything here runs as an unprivileged user of its own (made when
// missing), in a folder that user owns: the program under test is copied there, since the
// build folder may be out of that user's reach.
class SwaySession {
public:
    SwaySession();
    ~SwaySession();
    SwaySession(const SwaySession&) = delete;
    SwaySession& operator=(const SwaySession&) = delete;

    // Why sway cannot run here at all (not installed, no user to run it as); empty when it can.
    static QString CannotRun();

    // Copies the program and makes the home, with `configLines` as sway's configuration and
    // `korvalenConfig` (key=value lines) as the program's per-user settings file. A command
    // named `korvalen` reaches the copy from sway's key bindings.
    bool Prepare(const QStringList& configLines, const QStringList& korvalenConfig);
    // Starts sway and waits until it answers; its output is in Log() when it did not.
    bool Start();
    // Adds lines to sway's configuration and has sway read it again.
    bool AddConfig(const QStringList& lines);
    QString Log();

    // Runs a command in the session (as the session's user) to its end: its exit code, or -1
    // when it did not end normally in time.
    int Run(const QStringList& command, QString* output = nullptr, int timeoutMs = 60000);
    // Starts a long-running command in the session; stopping `process` stops it.
    void Launch(QProcess& process, const QStringList& command);
    // Ends a process Launch started, as a log-out does; true when it ended by itself with 0.
    static bool Terminate(QProcess& process);

    // The first active output's place and size.
    std::optional<QRect> OutputRect();
    // The place of the window with this application ID and title; empty while it is not shown.
    std::optional<QRect> WindowRect(const QString& appId, const QString& title);
    // A screenshot of the whole session; null when it failed.
    QImage Screenshot();

private:
    QString Path(const QString& name) const { return root_ + QLatin1Char('/') + name; }
    QStringList SessionEnvironment() const;
    // The command as the session's user, with the session's environment and nothing else.
    QStringList AsUser(const QStringList& command, const QStringList& extraEnvironment = {}) const;
    QString SwaySocket() const;

    QString root_;
    QString user_;
    QStringList sanitizers_;
    QProcess sway_;
};

}  // namespace kvtest
