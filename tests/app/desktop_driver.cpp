#include "desktop_driver.h"

#include "platform/paths.h"
#include "store/engine_store.h"
#include "support/temp_home.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSettings>
#include <QSize>
#include <QThread>

#include <csignal>

namespace kvtest {

bool WaitUntil(const std::function<bool()>& condition, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents();
        if (condition()) return true;
        QThread::msleep(50);
    }
    return condition();
}

QString Xdotool(const QStringList& arguments, int* exitCode) {
    // A search walks the whole window tree, and a window that goes away during the walk (a
    // menu, a tooltip, a frame of the window manager) ends xdotool with an X error and no
    // output, though what was searched for is there. Such a walk is simply made again.
    constexpr int kSearchWalks = 5;
    const bool search = !arguments.isEmpty() && arguments.first() == QLatin1String("search");
    QString output;
    for (int walk = 1; walk <= (search ? kSearchWalks : 1); ++walk) {
        QProcess process;
        process.start(QStringLiteral("xdotool"), arguments);
        process.waitForFinished(10000);
        if (exitCode) *exitCode = process.exitCode();
        output = QString::fromUtf8(process.readAllStandardOutput()).trimmed();
        const QByteArray errors = process.readAllStandardError();
        if (!errors.contains("X Error of failed request")) break;
        qWarning().noquote() << "xdotool" << arguments.join(' ') << "failed:" << errors.trimmed();
    }
    return output;
}

QString VisibleWindow(const QString& name) {
    return Xdotool({"search", "--onlyvisible", "--name", "^" + name + "$"}).section('\n', 0, 0);
}

QString ActiveWindowName() {
    return Xdotool({"getactivewindow", "getwindowname"});
}

QRect WindowGeometry(const QString& window) {
    QRect rect;
    for (const QString& line : Xdotool({"getwindowgeometry", "--shell", window}).split('\n')) {
        if (line.startsWith("X=")) rect.moveLeft(line.mid(2).toInt());
        if (line.startsWith("Y=")) rect.moveTop(line.mid(2).toInt());
        if (line.startsWith("WIDTH=")) rect.setWidth(line.mid(6).toInt());
        if (line.startsWith("HEIGHT=")) rect.setHeight(line.mid(7).toInt());
    }
    return rect;
}

namespace {

QSize WindowSize(const QString& window) {
    return WindowGeometry(window).size();
}

}  // namespace

QString WaitForActiveWindow(const QString& name, int timeoutMs) {
    QString window;
    const bool active = WaitUntil(
        [&] { return !(window = VisibleWindow(name)).isEmpty() && ActiveWindowName() == name; },
        timeoutMs);
    return active ? window : QString();
}

QString ActivateWindow(const QString& name, int timeoutMs) {
    QString window;
    const bool active = WaitUntil(
        [&] {
            window = VisibleWindow(name);
            if (window.isEmpty()) return false;
            if (ActiveWindowName() == name) return true;
            Xdotool({"windowactivate", window});
            return false;
        },
        timeoutMs);
    return active ? window : QString();
}

namespace {

struct WindowFacts {
    QRect onScreen;  // xdotool's geometry is off by the frame for windows with one
    bool overrideRedirect = false;
    bool childOfRoot = false;
    bool found = false;
};

WindowFacts Facts(const QString& window) {
    QProcess xwininfo;
    xwininfo.start(QStringLiteral("xwininfo"), {"-tree", "-stats", "-id", window});
    xwininfo.waitForFinished(10000);
    WindowFacts facts;
    for (const QString& raw : QString::fromUtf8(xwininfo.readAllStandardOutput()).split('\n')) {
        const QString line = raw.trimmed();
        if (line.startsWith(QStringLiteral("Parent window id:"))) {
            facts.found = true;
            facts.childOfRoot = line.contains(QStringLiteral("(the root window)"));
        } else if (line.startsWith(QStringLiteral("Absolute upper-left X:"))) {
            facts.onScreen.moveLeft(line.section(':', 1).trimmed().toInt());
        } else if (line.startsWith(QStringLiteral("Absolute upper-left Y:"))) {
            facts.onScreen.moveTop(line.section(':', 1).trimmed().toInt());
        } else if (line.startsWith(QStringLiteral("Width:"))) {
            facts.onScreen.setWidth(line.mid(6).trimmed().toInt());
        } else if (line.startsWith(QStringLiteral("Height:"))) {
            facts.onScreen.setHeight(line.mid(7).trimmed().toInt());
        } else if (line.startsWith(QStringLiteral("Override Redirect State:"))) {
            facts.overrideRedirect = line.endsWith(QStringLiteral("yes"));
        }
    }
    return facts;
}

}  // namespace

QRect WindowOnScreen(const QString& window) {
    return Facts(window).onScreen;
}

int OpenPopups() {
    // Menus and drop-down lists bypass the window manager and sit on the root window; the tray
    // icon does too but lives inside the notification area. A one-line tooltip, which the
    // pointer resting on the icon may bring up, is lower than any menu or list.
    constexpr int kTallestTooltip = 40;
    int popups = 0;
    const QStringList windows =
        Xdotool({"search", "--onlyvisible", "--class", "korvalen"}).split('\n', Qt::SkipEmptyParts);
    for (const QString& window : windows) {
        const WindowFacts facts = Facts(window);
        if (facts.overrideRedirect && facts.childOfRoot &&
            facts.onScreen.height() > kTallestTooltip) {
            ++popups;
        }
    }
    return popups;
}

bool PressKeyForPopups(const QString& key, int popupsAfter, int timeoutMs) {
    Xdotool({"key", key});
    return WaitUntil([popupsAfter] { return OpenPopups() == popupsAfter; }, timeoutMs);
}

void ClickAt(const QString& window, double xFraction, double yFraction, int button) {
    // Longer than any desktop's double-click time.
    constexpr int kClickSpacingMs = 700;
    static QElapsedTimer sinceLastClick;
    if (sinceLastClick.isValid() && sinceLastClick.elapsed() < kClickSpacingMs) {
        QThread::msleep(static_cast<unsigned long>(kClickSpacingMs - sinceLastClick.elapsed()));
    }
    const QRect area = WindowOnScreen(window);
    EXPECT_TRUE(MovePointer(area.topLeft() +
                            QPoint(int(area.width() * xFraction), int(area.height() * yFraction))));
    Xdotool({"click", QString::number(button)});
    sinceLastClick.start();
}

QPoint PointerPosition() {
    QPoint at(-1, -1);
    for (const QString& line : Xdotool({"getmouselocation", "--shell"}).split('\n')) {
        if (line.startsWith("X=")) at.setX(line.mid(2).toInt());
        if (line.startsWith("Y=")) at.setY(line.mid(2).toInt());
    }
    return at;
}

bool MovePointer(const QPoint& to) {
    // Not xdotool's --sync: it waits for the pointer to leave where it was, which takes its
    // whole time-out when the pointer is at the target already.
    Xdotool({"mousemove", QString::number(to.x()), QString::number(to.y())});
    return WaitUntil([&] { return PointerPosition() == to; }, 10000);
}

void DesktopTest::SetUp() {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) GTEST_SKIP() << "needs the desktop session";
    browser = std::make_unique<FakeBrowser>();
}

void DesktopTest::TearDown() {
    for (QProcess* process : {&korvalen, &second}) {
        if (process->state() != QProcess::NotRunning) {
            process->kill();
            process->waitForFinished(5000);
        }
    }
}

void DesktopTest::SkipFirstStart() {
    QSettings config(kv::UserConfigFile(), QSettings::IniFormat);
    config.setValue("FirstStartDone", "1");
}

void DesktopTest::Start(QProcess& process) {
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(korvalenProgram, {});
    ASSERT_TRUE(process.waitForStarted(10000));
}

void DesktopTest::StartAndWaitForTray(QProcess& process) {
    Start(process);
    ASSERT_TRUE(
        WaitUntil([] { return QFileInfo::exists(TempHome::Current().StorePath()); }, 20000));
    // The icon takes clicks once the notification area has taken it in.
    ASSERT_TRUE(WaitUntil(
        [this] {
            const QString icon = TrayIconWindow();
            return !icon.isEmpty() && IsEmbedded(icon);
        },
        20000));
}

QString DesktopTest::TrayIconWindow() {
    const QStringList windows =
        Xdotool({"search", "--onlyvisible", "--class", "korvalen"}).split('\n', Qt::SkipEmptyParts);
    for (const QString& window : windows) {
        const QSize size = WindowSize(window);
        if (size.width() > 0 && size.width() <= 64 && size.height() <= 64) return window;
    }
    return {};
}

bool DesktopTest::IsEmbedded(const QString& window) {
    const WindowFacts facts = Facts(window);
    return facts.found && !facts.childOfRoot;
}

void DesktopTest::ClickTrayIcon(int button) {
    const QString icon = TrayIconWindow();
    ASSERT_FALSE(icon.isEmpty());
    ClickAt(icon, 0.5, 0.5, button);
}

void DesktopTest::ChooseFromTrayMenu(const QStringList& keys) {
    ASSERT_EQ(OpenPopups(), 0);
    ClickTrayIcon(3);
    ASSERT_TRUE(WaitUntil([] { return OpenPopups() == 1; }, 10000)) << "the tray menu opened";
    // Each key opens a submenu, moves the highlight or chooses; only the first and the last
    // change what is shown, and the menu has the keyboard from the moment it is shown.
    for (const QString& key : keys) Xdotool({"key", key});
    ASSERT_TRUE(WaitUntil([] { return OpenPopups() == 0; }, 10000)) << "the tray menu closed";
}

void DesktopTest::Terminate() {
    // A program that already ended has no ID, and kill(0) would reach the whole process group.
    ASSERT_EQ(korvalen.state(), QProcess::Running) << "the program ended before its log-out";
    ::kill(static_cast<pid_t>(korvalen.processId()), SIGTERM);
    ASSERT_TRUE(korvalen.waitForFinished(20000));
    EXPECT_EQ(korvalen.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(korvalen.exitCode(), 0);
}

void DesktopTest::ExpectStoreClosed() {
    const QString store = TempHome::Current().StorePath();
    EXPECT_TRUE(QFileInfo::exists(store));
    for (const char* suffix : {"-wal", "-journal", "-shm"}) {
        EXPECT_FALSE(QFileInfo::exists(store + suffix)) << store.toStdString() << suffix;
    }
}

QString DesktopTest::SettingsText() {
    kv::EngineStore store;
    if (!store.OpenStore(TempHome::Current().StorePath())) return {};
    return store.ReadSettingsText();
}

}  // namespace kvtest
