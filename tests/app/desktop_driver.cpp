#include "desktop_driver.h"

#include "platform/paths.h"
#include "store/engine_store.h"
#include "support/temp_home.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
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
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    process.waitForFinished(10000);
    if (exitCode) *exitCode = process.exitCode();
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

QString VisibleWindow(const QString& name) {
    return Xdotool({"search", "--onlyvisible", "--name", "^" + name + "$"}).section('\n', 0, 0);
}

QString ActiveWindowName() {
    return Xdotool({"getactivewindow", "getwindowname"});
}

namespace {

QSize WindowSize(const QString& window) {
    QSize size;
    for (const QString& line : Xdotool({"getwindowgeometry", "--shell", window}).split('\n')) {
        if (line.startsWith("WIDTH=")) size.setWidth(line.mid(6).toInt());
        if (line.startsWith("HEIGHT=")) size.setHeight(line.mid(7).toInt());
    }
    return size;
}

}  // namespace

void ClickAt(const QString& window, double xFraction, double yFraction, int button) {
    const QSize size = WindowSize(window);
    Xdotool({"mousemove", "--window", window, QString::number(int(size.width() * xFraction)),
             QString::number(int(size.height() * yFraction))});
    QThread::msleep(150);
    Xdotool({"click", QString::number(button)});
    QThread::msleep(300);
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
    process.start(qEnvironmentVariable("KV_KORVALEN"), {});
    ASSERT_TRUE(process.waitForStarted(10000));
}

void DesktopTest::StartAndWaitForTray(QProcess& process) {
    Start(process);
    ASSERT_TRUE(
        WaitUntil([] { return QFileInfo::exists(TempHome::Current().StorePath()); }, 20000));
    ASSERT_TRUE(WaitUntil([this] { return !TrayIconWindow().isEmpty(); }, 20000));
    QThread::msleep(500);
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

void DesktopTest::ClickTrayIcon(int button) {
    const QString icon = TrayIconWindow();
    ASSERT_FALSE(icon.isEmpty());
    // Far enough in time and place from any earlier click not to make a double click.
    Xdotool({"mousemove", "300", "300"});
    QThread::msleep(600);
    ClickAt(icon, 0.5, 0.5, button);
}

void DesktopTest::ChooseFromTrayMenu(const QStringList& keys) {
    ClickTrayIcon(3);
    QThread::msleep(500);
    for (const QString& key : keys) {
        Xdotool({"key", key});
        QThread::msleep(300);
    }
}

void DesktopTest::Terminate() {
    ::kill(static_cast<pid_t>(korvalen.processId()), SIGTERM);
    ASSERT_TRUE(korvalen.waitForFinished(20000));
    EXPECT_EQ(korvalen.exitCode(), 0);
}

QString DesktopTest::SettingsText() {
    kv::EngineStore store;
    if (!store.OpenStore(TempHome::Current().StorePath())) return {};
    return store.ReadSettingsText();
}

}  // namespace kvtest
