#include "store/engine_store.h"
#include "support/temp_home.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>

namespace {

QString KorvalenBinary() {
    return qEnvironmentVariable("KV_KORVALEN");
}

// The program runs offscreen here: these checks are about its life cycle, not its windows.
QProcessEnvironment OffscreenEnvironment() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("DISPLAY");
    env.insert("QT_QPA_PLATFORM", "offscreen");
    return env;
}

bool WaitUntil(const std::function<bool()>& condition, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        if (condition()) return true;
        QThread::msleep(50);
    }
    return condition();
}

class KorvalenProcessTest : public testing::Test {
protected:
    void SetUp() override {
        if (KorvalenBinary().isEmpty()) GTEST_SKIP() << "KV_KORVALEN is not set";
    }
    void TearDown() override {
        if (running.state() != QProcess::NotRunning) {
            running.kill();
            running.waitForFinished(5000);
        }
    }
    void StartAndWaitUntilRunning() {
        running.setProcessEnvironment(OffscreenEnvironment());
        running.start(KorvalenBinary(), {});
        ASSERT_TRUE(running.waitForStarted(10000));
        const QString lock = kvtest::TempHome::Current().RuntimeDir() + "/Korvalen.lock";
        const QString store = kvtest::TempHome::Current().StorePath();
        ASSERT_TRUE(
            WaitUntil([&] { return QFileInfo::exists(lock) && QFileInfo::exists(store); }, 20000));
    }
    QProcess running;
};

TEST_F(KorvalenProcessTest, RunsUntilTerminatedThenSavesAndCompactsTheStore) {
    StartAndWaitUntilRunning();

    QProcess second;
    second.setProcessEnvironment(OffscreenEnvironment());
    second.start(KorvalenBinary(), {});
    ASSERT_TRUE(second.waitForFinished(20000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(second.readAllStandardError().isEmpty());
    EXPECT_EQ(running.state(), QProcess::Running);

    ::kill(static_cast<pid_t>(running.processId()), SIGTERM);
    ASSERT_TRUE(running.waitForFinished(20000));
    EXPECT_EQ(running.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(running.exitCode(), 0);

    const QString store = kvtest::TempHome::Current().StorePath();
    EXPECT_FALSE(QFileInfo::exists(store + "-wal"));
    kv::EngineStore reopened;
    ASSERT_TRUE(reopened.OpenStore(store));
    EXPECT_EQ(reopened.CountEngines(), 9);
    EXPECT_TRUE(reopened.ReadSettingsText().startsWith("[Positions]\r\nfrmSearchPosition=1\r\n"));
}

TEST_F(KorvalenProcessTest, WithoutADisplayItSaysSoAndFails) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    env.remove("QT_QPA_PLATFORM");
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(KorvalenBinary(), {});
    ASSERT_TRUE(process.waitForFinished(20000));
    EXPECT_EQ(process.exitCode(), 2);
    EXPECT_TRUE(process.readAllStandardError().contains("no X display"));
    EXPECT_FALSE(QFileInfo::exists(kvtest::TempHome::Current().StorePath()));
}

}  // namespace
