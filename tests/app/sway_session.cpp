/*
 * Runs a private sway on the headless backend under a fresh /tmp folder and drives the program
 * under test inside it. Every command is wrapped by AsUser: it becomes `env -i` with a built
 * environment, prefixed by runuser when the test runs as root. Sway is reached only through
 * swaymsg on the IPC socket that appears in the run folder, and the JSON replies are parsed into
 * rectangles. The calls go in order: CannotRun, then Prepare, which writes sway.conf and the
 * copied program, then Start. Only after Start do Run, AddConfig, OutputRect, WindowRect and
 * Screenshot work. The destructor asks sway to exit, then forces it, then deletes the folder.
 */
#include "sway_session.h"

#include "support/child_processes.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

namespace kvtest {
namespace {

// The bound on each wait for a process or for sway to become ready.
constexpr int kWaitMs = 30000;
// The unprivileged account that everything runs as when the test is root.
const QString kUser = QStringLiteral("kvsway");

bool RunsAsRoot() {
    return ::geteuid() == 0;
}

// A tool that may be in the administrator's folders only, which a PATH may leave out.
QString SystemTool(const QString& name) {
    // PATH is searched first; when neither search finds the tool the result is empty, and starting
    // an empty program then fails in RunHere.
    const QString found = QStandardPaths::findExecutable(name);
    if (!found.isEmpty()) return found;
    return QStandardPaths::findExecutable(name,
                                          {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
}

// A non-null password entry means the account already exists, so useradd is skipped.
bool UserExists(const QString& user) {
    return ::getpwnam(user.toLocal8Bit().constData()) != nullptr;
}

// Runs a command of the test's own to its end; true when it ended with 0.
bool RunHere(const QString& program, const QStringList& arguments, QString* errors = nullptr) {
    // Success needs all three: the process finished within kWaitMs, it was not killed by a signal,
    // and its code was 0. Stderr is read in every case so the caller can show why it failed.
    QProcess process;
    process.start(program, arguments);
    const bool done = process.waitForFinished(kWaitMs) &&
                      process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    if (errors) *errors = QString::fromLocal8Bit(process.readAllStandardError());
    return done;
}

// Each line, the last one included, ends with a newline, so lines appended later start on a line
// of their own. A write result of -1 is the only failure counted.
bool WriteLines(const QString& path, const QStringList& lines, bool append = false) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | (append ? QIODevice::Append : QIODevice::Truncate))) {
        return false;
    }
    return file.write((lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8()) >= 0;
}

// The sanitizer settings of this test, passed on to the program under test (whose environment
// is otherwise emptied), with the suppressions file copied to where the session's user reads it.
QStringList SanitizerEnvironment(const QString& folder) {
    // Only the sanitizer variables that are set are passed on. Unset ones are left out instead of
    // being sent as empty.
    QStringList environment;
    for (const char* name : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"}) {
        QString value = qEnvironmentVariable(name);
        if (value.isEmpty()) continue;
        // Captures the path up to the next colon. For example,
        // `suppressions=/x/a.supp:halt_on_error=1` gives /x/a.supp, which is then replaced in
        // place by folder/LSAN_OPTIONS.supp for that variable.
        static const QRegularExpression suppressions(QStringLiteral("suppressions=([^:]+)"));
        const QRegularExpressionMatch match = suppressions.match(value);
        if (match.hasMatch()) {
            const QString copy = folder + QStringLiteral("/%1.supp").arg(QLatin1String(name));
            QFile::copy(match.captured(1), copy);
            value.replace(match.capturedStart(1), match.capturedLength(1), copy);
        }
        // The program draws through the Mesa EGL driver, which keeps an allocation past its
        // unloading at exit. The fast unwinder stops inside the unloaded driver, so the
        // suppression of its loader is only seen with the slow one; this program allocates
        // little, so it can afford it.
        if (QLatin1String(name) == QLatin1String("ASAN_OPTIONS")) {
            value += QStringLiteral(":fast_unwind_on_malloc=0");
        }
        environment << QStringLiteral("%1=%2").arg(QLatin1String(name), value);
    }
    return environment;
}

// Missing keys read as 0, so a node without a rect gives an empty rectangle at the origin.
QRect RectOf(const QJsonObject& node) {
    const QJsonObject rect = node.value(QStringLiteral("rect")).toObject();
    return QRect(rect.value(QStringLiteral("x")).toInt(), rect.value(QStringLiteral("y")).toInt(),
                 rect.value(QStringLiteral("width")).toInt(),
                 rect.value(QStringLiteral("height")).toInt());
}

// The visible window with this application ID and title, searched through sway's tree.
std::optional<QRect> FindWindow(const QJsonObject& node, const QString& appId,
                                const QString& title) {
    // A node matches only when its app ID, its title and its visible flag all agree. Hidden
    // windows are therefore passed over, which is how WindowRect reports a hidden strip as empty.
    if (node.value(QStringLiteral("app_id")).toString() == appId &&
        node.value(QStringLiteral("name")).toString() == title &&
        node.value(QStringLiteral("visible")).toBool()) {
        return RectOf(node);
    }
    // The search is depth first, tiled children before floating ones, and the first match wins.
    for (const char* children : {"nodes", "floating_nodes"}) {
        for (const QJsonValue& child : node.value(QLatin1String(children)).toArray()) {
            if (const std::optional<QRect> found = FindWindow(child.toObject(), appId, title)) {
                return found;
            }
        }
    }
    return std::nullopt;
}

}  // namespace

// user_ is empty unless the test runs as root, and that empty value is what makes AsUser skip
// runuser.
SwaySession::SwaySession() : user_(RunsAsRoot() ? kUser : QString()) {
    // Under /tmp whatever TMPDIR the test has: the session's user must reach it.
    char folder[] = "/tmp/kv-sway.XXXXXX";
    // mkdtemp replaces the Xs in place; on failure root_ stays empty, Prepare then refuses, and
    // the destructor removes nothing.
    if (::mkdtemp(folder) != nullptr) root_ = QString::fromLocal8Bit(folder);
}

SwaySession::~SwaySession() {
    if (sway_.state() != QProcess::NotRunning) {
        // swaymsg needs the socket, so without one the code goes straight to waiting and then
        // killing.
        if (!SwaySocket().isEmpty()) Run({QStringLiteral("swaymsg"), QStringLiteral("exit")});
        if (!sway_.waitForFinished(kWaitMs)) {
            // runuser cannot hand KILL on: sway gets it directly.
            for (const qint64 child : ChildrenOf(sway_.processId())) {
                ::kill(static_cast<pid_t>(child), SIGKILL);
            }
            sway_.kill();
            sway_.waitForFinished(kWaitMs);
        }
    }
    if (!root_.isEmpty()) QDir(root_).removeRecursively();
}

// A non-root test needs no extra account. As root, an existing account is reused, and otherwise
// one is made without a home, since the home lives in the session folder.
QString SwaySession::CannotRun() {
    if (QStandardPaths::findExecutable(QStringLiteral("sway")).isEmpty()) {
        return QStringLiteral("sway is not installed");
    }
    if (!RunsAsRoot() || UserExists(kUser)) return {};
    QString errors;
    if (!RunHere(SystemTool(QStringLiteral("useradd")), {QStringLiteral("--no-create-home"), kUser},
                 &errors)) {
        return QStringLiteral("sway refuses root, and no user to run it could be made: ") + errors;
    }
    return {};
}

bool SwaySession::Prepare(const QStringList& configLines, const QStringList& korvalenConfig) {
    if (root_.isEmpty()) return false;
    // The build's program path comes from KV_KORVALEN. If it is unset or missing the copy fails.
    // The copy also fails if the target already exists, so Prepare runs once per session.
    const QString korvalen = qEnvironmentVariable("KV_KORVALEN");
    const QString config = Path(QStringLiteral("home/.config/Ostrevane"));
    if (!QDir().mkpath(Path(QStringLiteral("bin"))) || !QDir().mkpath(Path("run")) ||
        !QDir().mkpath(config) || !QFile::copy(korvalen, Path(QStringLiteral("bin/korvalen"))) ||
        !WriteLines(Path(QStringLiteral("sway.conf")), configLines) ||
        !WriteLines(config + QStringLiteral("/Korvalen.conf"),
                    QStringList{QStringLiteral("[General]")} + korvalenConfig)) {
        ADD_FAILURE() << "cannot prepare the session in " << root_.toStdString();
        return false;
    }
    // Done before the chown below, so the copied suppression files end up owned by the session's
    // user too.
    sanitizers_ = SanitizerEnvironment(root_);
    ::chmod(root_.toLocal8Bit().constData(), 0755);
    ::chmod(Path(QStringLiteral("run")).toLocal8Bit().constData(), 0700);
    if (!user_.isEmpty()) {
        QString errors;
        if (!RunHere(QStringLiteral("chown"), {QStringLiteral("-R"), user_ + ':' + user_, root_},
                     &errors)) {
            ADD_FAILURE() << "chown: " << errors.toStdString();
            return false;
        }
    }
    return true;
}

// Putting bin first in PATH makes a bare `korvalen`, from a key binding or from Run, resolve to
// the copy. HOME under the session folder makes the program read the settings file Prepare wrote.
QStringList SwaySession::SessionEnvironment() const {
    return QStringList{
               QStringLiteral("HOME=") + Path(QStringLiteral("home")),
               QStringLiteral("XDG_RUNTIME_DIR=") + Path(QStringLiteral("run")),
               QStringLiteral("PATH=%1:/usr/bin:/bin").arg(Path(QStringLiteral("bin"))),
               QStringLiteral("XDG_CURRENT_DESKTOP=sway"),
               // What the session gives its programs, and no more: no QT_QPA_PLATFORM, and no
               // DISPLAY (no XWayland), so that the program picks its platform as Qt does.
               QStringLiteral("XDG_SESSION_TYPE=wayland"),
               // No session bus: neither a portal nor a notification area is there.
               QStringLiteral("DBUS_SESSION_BUS_ADDRESS=disabled:"),
           } +
           sanitizers_;
}

QStringList SwaySession::AsUser(const QStringList& command,
                                const QStringList& extraEnvironment) const {
    QStringList environment = SessionEnvironment() + extraEnvironment;
    // What sway gives the programs it starts, for those started from here.
    const QDir run(Path(QStringLiteral("run")));
    // QDir::System is needed to list socket files. Before sway starts there are none, so Start's
    // own command carries neither WAYLAND_DISPLAY nor SWAYSOCK.
    const QStringList displays = run.entryList({QStringLiteral("wayland-*")}, QDir::System);
    for (const QString& display : displays) {
        // The lock file beside the socket is skipped. For example, with wayland-1 and
        // wayland-1.lock present, WAYLAND_DISPLAY=wayland-1 is set.
        if (!display.endsWith(QLatin1String(".lock"))) {
            environment << QStringLiteral("WAYLAND_DISPLAY=") + display;
            break;
        }
    }
    const QString socket = SwaySocket();
    if (!socket.isEmpty()) environment << QStringLiteral("SWAYSOCK=") + socket;
    const QStringList asUser = user_.isEmpty()
                                   ? QStringList()
                                   : QStringList{SystemTool(QStringLiteral("runuser")),
                                                 QStringLiteral("-u"), user_, QStringLiteral("--")};
    // The result is [runuser -u user --] env -i VAR=value ... command. Callers take its first
    // element as the program to start, and env -i drops everything the test's own environment
    // holds.
    return asUser + QStringList{QStringLiteral("env"), QStringLiteral("-i")} + environment +
           command;
}

QString SwaySession::SwaySocket() const {
    const QStringList sockets = QDir(Path(QStringLiteral("run")))
                                    .entryList({QStringLiteral("sway-ipc.*.sock")}, QDir::System);
    // Empty until sway has made its socket, which makes this both the readiness signal and the
    // SWAYSOCK value.
    return sockets.isEmpty() ? QString() : Path(QStringLiteral("run/")) + sockets.first();
}

bool SwaySession::Start() {
    // These variables select a backend with no real display, no input devices and software
    // rendering, so sway can run without hardware.
    QStringList command = AsUser(
        {QStringLiteral("sway"), QStringLiteral("-c"), Path(QStringLiteral("sway.conf"))},
        {QStringLiteral("WLR_BACKENDS=headless"), QStringLiteral("WLR_LIBINPUT_NO_DEVICES=1"),
         QStringLiteral("WLR_RENDERER=pixman")});
    // Merged channels keep sway's stdout and stderr in one buffer for Log.
    sway_.setProcessChannelMode(QProcess::MergedChannels);
    sway_.start(command.takeFirst(), command);
    if (!sway_.waitForStarted(kWaitMs)) return false;
    return QTest::qWaitFor(
        [this] {
            // Ready means sway is still running, its socket exists and a version query through it
            // succeeds; a sway that exits early fails the wait instead of hanging.
            return sway_.state() == QProcess::Running && !SwaySocket().isEmpty() &&
                   Run({QStringLiteral("swaymsg"), QStringLiteral("-t"),
                        QStringLiteral("get_version")}) == 0;
        },
        kWaitMs);
}

bool SwaySession::AddConfig(const QStringList& lines) {
    // The lines are appended to the file sway was started with, so a reload reads them together
    // with the earlier ones.
    if (!WriteLines(Path(QStringLiteral("sway.conf")), lines, true)) return false;
    QString answer;
    // An exit code of 0 alone is not taken as success; the reply must also report success.
    return Run({QStringLiteral("swaymsg"), QStringLiteral("reload")}, &answer) == 0 &&
           answer.contains(QLatin1String("\"success\": true"));
}

QString SwaySession::Log() {
    // Reads whatever output is buffered, so each call returns only what came since the previous
    // one.
    return QString::fromLocal8Bit(sway_.readAll());
}

int SwaySession::Run(const QStringList& command, QString* output, int timeoutMs) {
    QStringList full = AsUser(command);
    QProcess process;
    // Only stdout is captured; stderr goes straight to the test's own stderr.
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(full.takeFirst(), full);
    // On a timeout or a crash the process is killed and -1 is returned, with `output` left
    // untouched.
    if (!process.waitForFinished(timeoutMs) || process.exitStatus() != QProcess::NormalExit) {
        process.kill();
        process.waitForFinished(kWaitMs);
        return -1;
    }
    if (output) *output = QString::fromUtf8(process.readAllStandardOutput());
    return process.exitCode();
}

void SwaySession::Launch(QProcess& process, const QStringList& command) {
    QStringList full = AsUser(command);
    // Both channels go to the test's console. Nothing is awaited here, so the caller waits for the
    // start.
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(full.takeFirst(), full);
}

bool SwaySession::Terminate(QProcess& process) {
    // The program itself: runuser, given the signal, kills the program after a grace time and
    // reports the signal rather than the program's exit code. env has become the program.
    const QList<qint64> children = ChildrenOf(process.processId());
    // When not root there is no runuser and env has become the program, so it has no children and
    // its own pid is signalled.
    const qint64 program = children.isEmpty() ? process.processId() : children.first();
    ::kill(static_cast<pid_t>(program), SIGTERM);
    // Success needs the program to end on its own with 0 after SIGTERM, as runuser passes back a
    // child's own exit code.
    return process.waitForFinished(kWaitMs) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

std::optional<QRect> SwaySession::OutputRect() {
    QString answer;
    if (Run({QStringLiteral("swaymsg"), QStringLiteral("-r"), QStringLiteral("-t"),
             QStringLiteral("get_outputs")},
            &answer) != 0) {
        return std::nullopt;
    }
    // Unparsable JSON yields an empty array and so an empty result; inactive outputs are skipped
    // and the first active one is taken.
    for (const QJsonValue& output : QJsonDocument::fromJson(answer.toUtf8()).array()) {
        const QJsonObject object = output.toObject();
        if (!object.value(QStringLiteral("active")).toBool()) continue;
        return RectOf(object);
    }
    return std::nullopt;
}

std::optional<QRect> SwaySession::WindowRect(const QString& appId, const QString& title) {
    QString answer;
    if (Run({QStringLiteral("swaymsg"), QStringLiteral("-r"), QStringLiteral("-t"),
             QStringLiteral("get_tree")},
            &answer) != 0) {
        return std::nullopt;
    }
    return FindWindow(QJsonDocument::fromJson(answer.toUtf8()).object(), appId, title);
}

QImage SwaySession::Screenshot() {
    const QString file = Path(QStringLiteral("home/screenshot.png"));
    // Removing the old file first means a run of grim that writes nothing gives a null image, not
    // the previous screenshot.
    QFile::remove(file);
    if (Run({QStringLiteral("grim"), file}) != 0) return {};
    return QImage(file);
}

}  // namespace kvtest
