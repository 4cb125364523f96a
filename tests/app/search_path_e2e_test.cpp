// Drives the real program in a throw-away desktop session as a person would: hotkey, typing,
// Enter, the tray icon and its menu.
#include "store/engine_store.h"
#include "support/fake_browser.h"
#include "support/temp_home.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QPoint>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>

namespace {

bool WaitUntil(const std::function<bool()>& condition, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents();
        if (condition()) return true;
        QThread::msleep(50);
    }
    return condition();
}

QString Run(const QString& program, const QStringList& arguments, int* exitCode = nullptr) {
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(10000);
    if (exitCode) *exitCode = process.exitCode();
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

QString Xdotool(const QStringList& arguments, int* exitCode = nullptr) {
    return Run(QStringLiteral("xdotool"), arguments, exitCode);
}

bool SearchWindowVisible() {
    int code = 1;
    Xdotool({"search", "--onlyvisible", "--name", "^Diridezi Virure Revero$"}, &code);
    return code == 0;
}

QString ActiveWindowName() {
    return Xdotool({"getactivewindow", "getwindowname"});
}

class SearchPathTest : public testing::Test {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("DISPLAY")) GTEST_SKIP() << "needs the desktop session";
        browser = std::make_unique<kvtest::FakeBrowser>();
    }
    void TearDown() override {
        for (QProcess* process : {&korvalen, &second}) {
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(5000);
            }
        }
    }
    void Start(QProcess& process) {
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        process.start(qEnvironmentVariable("KV_KORVALEN"), {});
        ASSERT_TRUE(process.waitForStarted(10000));
    }
    void StartAndWaitForTray() {
        Start(korvalen);
        ASSERT_TRUE(WaitUntil(
            [] { return QFileInfo::exists(kvtest::TempHome::Current().StorePath()); }, 20000));
        ASSERT_TRUE(WaitUntil(
            [] {
                return !Xdotool({"search", "--class", "korvalen"}).isEmpty();
            },
            20000));
        QThread::msleep(1000);
    }
    std::unique_ptr<kvtest::FakeBrowser> browser;
    QProcess korvalen;
    QProcess second;
};

TEST_F(SearchPathTest, HotkeyTypeEnterOpensTheBrowserAndExitSavesTheStore) {
    StartAndWaitForTray();

    Xdotool({"key", "ctrl+alt+a"});
    ASSERT_TRUE(WaitUntil(SearchWindowVisible, 10000));
    ASSERT_TRUE(WaitUntil([] { return ActiveWindowName() == "Diridezi Virure Revero"; }, 5000));

    Xdotool({"type", "--delay", "40", "a b&c é"});
    Xdotool({"key", "Return"});
    ASSERT_TRUE(browser->WaitForCount(1, 15000));
    EXPECT_EQ(browser->Received().value(0),
              "http://www.google.com/search?hl=en&q=%61%20%62%26%63%20%C3%A9");
    EXPECT_TRUE(WaitUntil([] { return !SearchWindowVisible(); }, 5000));

    // A second start while this one runs ends at once.
    Start(second);
    ASSERT_TRUE(second.waitForFinished(15000));
    EXPECT_EQ(second.exitCode(), 0);

    ::kill(static_cast<pid_t>(korvalen.processId()), SIGTERM);
    ASSERT_TRUE(korvalen.waitForFinished(20000));
    EXPECT_EQ(korvalen.exitCode(), 0);
    EXPECT_TRUE(Xdotool({"search", "--class", "korvalen"}).isEmpty());

    kv::EngineStore store;
    ASSERT_TRUE(store.OpenStore(kvtest::TempHome::Current().StorePath()));
    EXPECT_TRUE(store.ReadSettingsText().contains("frmSearchPosition=1\r\n"))
        << store.ReadSettingsText().toStdString();
}

TEST_F(SearchPathTest, TakenHotkeyIsReportedOnALaterStart) {
    StartAndWaitForTray();
    ::kill(static_cast<pid_t>(korvalen.processId()), SIGTERM);
    ASSERT_TRUE(korvalen.waitForFinished(20000));

    // Another client holds Ctrl+Alt+A.
    QProcess holder;
    holder.start(QStringLiteral("python3"),
                 {"-c",
                  "import ctypes,time\n"
                  "x=ctypes.cdll.LoadLibrary('libX11.so.6')\n"
                  "x.XOpenDisplay.restype=ctypes.c_void_p\n"
                  "d=ctypes.c_void_p(x.XOpenDisplay(None))\n"
                  "x.XDefaultRootWindow.restype=ctypes.c_ulong\n"
                  "r=x.XDefaultRootWindow(d)\n"
                  "k=x.XKeysymToKeycode(d,0x61)\n"
                  "[x.XGrabKey(d,k,m,ctypes.c_ulong(r),1,1,1) for m in (12,12|16,12|2,12|18)]\n"
                  "x.XSync(d,0)\n"
                  "print('held',flush=True)\n"
                  "time.sleep(60)\n"});
    ASSERT_TRUE(holder.waitForReadyRead(10000));

    Start(korvalen);
    ASSERT_TRUE(WaitUntil(
        [] {
            return !Xdotool({"search", "--name", "^Korvalen - Err$"}).isEmpty();
        },
        20000));
    holder.kill();
    holder.waitForFinished(5000);
}

}  // namespace
