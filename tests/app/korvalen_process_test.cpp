#include "store/engine_store.h"
#include "support/temp_home.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <sys/resource.h>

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
    // `fileSizeLimit`: the largest file the program may write, in bytes (ulimit -f), set in
    // the child before it runs the program; 0 for none.
    void Start(rlim_t fileSizeLimit = 0) {
        running.setProcessEnvironment(OffscreenEnvironment());
        if (fileSizeLimit > 0) {
            running.setChildProcessModifier([fileSizeLimit] {
                const rlimit limit{fileSizeLimit, fileSizeLimit};
                ::setrlimit(RLIMIT_FSIZE, &limit);
            });
        }
        running.start(KorvalenBinary(), {});
    }
    // Reads the program's error output until it has written `text`, or has ended.
    bool WaitForError(const QByteArray& text) {
        return WaitUntil(
                   [&] {
                       running.waitForReadyRead(50);
                       errors += running.readAllStandardError();
                       return errors.contains(text) || running.state() == QProcess::NotRunning;
                   },
                   20000) &&
               errors.contains(text);
    }
    // Ends the program as a log-out does; its exit code, or -1 when it did not end by itself.
    int Terminate() {
        // Never kill(0): that would reach the whole process group.
        if (running.state() == QProcess::Running) {
            ::kill(static_cast<pid_t>(running.processId()), SIGTERM);
        }
        if (!running.waitForFinished(20000)) return -1;
        errors += running.readAllStandardError();
        return running.exitStatus() == QProcess::NormalExit ? running.exitCode() : -1;
    }
    void StartAndWaitUntilRunning(rlim_t fileSizeLimit = 0) {
        Start(fileSizeLimit);
        ASSERT_TRUE(running.waitForStarted(10000));
        const QString lock = kvtest::TempHome::Current().RuntimeDir() + "/Korvalen.lock";
        const QString store = kvtest::TempHome::Current().StorePath();
        ASSERT_TRUE(
            WaitUntil([&] { return QFileInfo::exists(lock) && QFileInfo::exists(store); }, 20000));
    }
    QProcess running;
    QByteArray errors;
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

// A write past the user's file-size limit fails like any other failed write: the program
// neither dies of SIGXFSZ in the middle of it nor leaves the store half-written.
TEST_F(KorvalenProcessTest, ANewStorePastTheFileSizeLimitIsReportedAndTheProgramLives) {
    // The first start's new store is larger than this.
    Start(16 * 1024);
    ASSERT_TRUE(running.waitForStarted(10000));
    EXPECT_TRUE(WaitForError("Cannot create the store")) << errors.toStdString();
    // The box that tells the user waits for an answer.
    EXPECT_EQ(running.state(), QProcess::Running) << running.exitCode();
    EXPECT_EQ(Terminate(), 1) << errors.toStdString();
    EXPECT_FALSE(QFileInfo::exists(kvtest::TempHome::Current().StorePath()));
}

TEST_F(KorvalenProcessTest, AStoreWritePastTheFileSizeLimitAtExitIsReportedAndTheStoreKept) {
    StartAndWaitUntilRunning();
    ASSERT_EQ(Terminate(), 0);
    errors.clear();

    // Compacting at exit rewrites the whole store, which is larger than this.
    StartAndWaitUntilRunning(16 * 1024);
    EXPECT_EQ(Terminate(), 0) << errors.toStdString();
    EXPECT_TRUE(errors.contains("Cannot compact the store")) << errors.toStdString();
    const QString store = kvtest::TempHome::Current().StorePath();
    EXPECT_FALSE(QFileInfo::exists(store + "-journal"));
    kv::EngineStore reopened;
    ASSERT_TRUE(reopened.OpenStore(store));
    EXPECT_EQ(reopened.CountEngines(), 9);
}

TEST_F(KorvalenProcessTest, WithoutADisplayItSaysSoAndFails) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    env.remove("QT_QPA_PLATFORM");
    env.remove("XDG_SESSION_TYPE");
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(KorvalenBinary(), {});
    ASSERT_TRUE(process.waitForFinished(20000));
    EXPECT_EQ(process.exitCode(), 2);
    EXPECT_TRUE(process.readAllStandardError().contains(
        "no display (WAYLAND_DISPLAY is not set; DISPLAY is not set)"));
    EXPECT_FALSE(QFileInfo::exists(kvtest::TempHome::Current().StorePath()));
}

}  // namespace
