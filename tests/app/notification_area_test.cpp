// The program against a StatusNotifierWatcher on a private session bus, in an X session that
// has no XEmbed notification area: the icon registers with a host that runs at start and with
// one that starts later, and without any the search manager is shown once. An XEmbed area that
// starts later takes the icon in as well.
#include "app/desktop_driver.h"
#include "support/temp_home.h"

#include <QFileInfo>

#include <algorithm>

namespace kvtest {
namespace {

const QString kManagerName = QStringLiteral("Search Manager");

class NotificationAreaTest : public DesktopTest {
protected:
    void SetUp() override {
        DesktopTest::SetUp();
        if (IsSkipped()) return;
        // The private bus of dbus-run-session (see the test's CMake entry), for the programs
        // this test starts; without it the test proves nothing.
        const QString bus = qEnvironmentVariable("KV_TEST_SESSION_BUS");
        ASSERT_FALSE(bus.isEmpty()) << "needs a session bus of its own (dbus-run-session)";
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus);
        korvalen.setProcessEnvironment(environment);
        watcher.setProcessEnvironment(environment);
        SkipFirstStart();
    }

    void TearDown() override {
        if (watcher.state() != QProcess::NotRunning) {
            watcher.terminate();
            watcher.waitForFinished(5000);
        }
        DesktopTest::TearDown();
    }

    void StartWatcher() {
        watcher.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // The system's Python: python3-dbus is a Debian package.
        watcher.start(QStringLiteral("/usr/bin/python3"),
                      {qEnvironmentVariable("KV_SOURCE_DIR") +
                       QStringLiteral("/tests/support/fake_status_notifier_watcher.py")});
        ASSERT_TRUE(watcher.waitForStarted(10000));
        ASSERT_TRUE(WaitForWatcherLine(QStringLiteral("ready"))) << WatcherOutput().toStdString();
    }

    QString WatcherOutput() {
        watcherOutput += QString::fromUtf8(watcher.readAllStandardOutput());
        return watcherOutput;
    }

    bool WaitForWatcherLine(const QString& start) {
        return WaitUntil(
            [&] {
                const QStringList lines = WatcherOutput().split('\n');
                return std::any_of(lines.begin(), lines.end(),
                                   [&](const QString& line) { return line.startsWith(start); });
            },
            20000);
    }

    bool WaitForRegistration() { return WaitForWatcherLine(QStringLiteral("registered ")); }

    void StartProgram() {
        Start(korvalen);
        ASSERT_TRUE(
            WaitUntil([] { return QFileInfo::exists(TempHome::Current().StorePath()); }, 20000));
    }

    QProcess watcher;
    QString watcherOutput;
};

// An XEmbed notification area, stopped when the test ends.
class XEmbedArea {
public:
    XEmbedArea() {
        trayer_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        trayer_.start(QStringLiteral("trayer"),
                      {"--edge", "top", "--align", "right", "--widthtype", "request", "--height",
                       "24", "--transparent", "false"});
    }
    ~XEmbedArea() {
        trayer_.terminate();
        if (!trayer_.waitForFinished(5000)) trayer_.kill();
    }
    bool Started() { return trayer_.waitForStarted(10000); }

private:
    QProcess trayer_;
};

TEST_F(NotificationAreaTest, WithAHostRunningTheIconRegistersAndNoManagerOpens) {
    StartWatcher();
    StartProgram();
    ASSERT_TRUE(WaitForRegistration()) << WatcherOutput().toStdString();
    // The manager would have been shown before the icon went to the host.
    EXPECT_TRUE(VisibleWindow(kManagerName).isEmpty());
    Terminate();
}

TEST_F(NotificationAreaTest, WithoutAHostTheManagerShowsOnceAndTheIconFollowsALateHost) {
    StartProgram();
    ASSERT_FALSE(WaitForActiveWindow(kManagerName).isEmpty());

    StartWatcher();
    EXPECT_TRUE(WaitForRegistration()) << WatcherOutput().toStdString();
    Terminate();

    // The next start has no host either; by the time the icon reaches a host started after it,
    // the manager would have been shown.
    watcher.terminate();
    ASSERT_TRUE(watcher.waitForFinished(5000));
    watcherOutput.clear();
    StartProgram();
    StartWatcher();
    ASSERT_TRUE(WaitForRegistration()) << WatcherOutput().toStdString();
    EXPECT_TRUE(VisibleWindow(kManagerName).isEmpty());
    Terminate();
}

TEST_F(NotificationAreaTest, WithoutAHostTheIconGoesToAnXEmbedAreaThatStartsLater) {
    StartProgram();
    ASSERT_FALSE(WaitForActiveWindow(kManagerName).isEmpty());
    ASSERT_TRUE(TrayIconWindow().isEmpty());

    XEmbedArea area;
    ASSERT_TRUE(area.Started());
    EXPECT_TRUE(WaitUntil(
        [this] {
            const QString icon = TrayIconWindow();
            return !icon.isEmpty() && IsEmbedded(icon);
        },
        20000));
    Terminate();
}

}  // namespace
}  // namespace kvtest
