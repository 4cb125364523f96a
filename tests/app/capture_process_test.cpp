#include "app/capture_host.h"
#include "store/engine_lists.h"
#include "store/engine_store.h"
#include "support/child_processes.h"
#include "support/temp_home.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>

namespace kv {
namespace {

using kvtest::ChildrenOf;

constexpr int kWaitMs = 60000;

// The state letter of a process's main thread; empty once it is gone.
QByteArray State(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return {};
    const QByteArray text = stat.readAll();
    return text.mid(text.lastIndexOf(')') + 2, 1);
}

bool Running(qint64 pid) {
    // A process that ended but was not reaped yet is no longer running.
    const QByteArray state = State(pid);
    return !state.isEmpty() && state != "Z";
}

// Whether a signal sent to the whole process waits for one of its threads to take it.
bool SignalPending(qint64 pid, int signal) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly | QIODevice::Text)) return false;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("ShdPnd:")) {
            return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (signal - 1)) & 1U;
        }
    }
    return false;
}

// The tray side with the real capture browser, which shows its window offscreen.
class CaptureProcessTest : public testing::Test {
protected:
    void SetUp() override {
        const QString path = kvtest::TempHome::Current().StorePath();
        ASSERT_TRUE(store_.CreateStore(path));
        ASSERT_TRUE(store_.OpenStore(path));
        host_ = std::make_unique<CaptureHost>(
            store_, lists_, qEnvironmentVariable("KV_BINARY_DIR") + "/korvalen-capture",
            [this](QMessageBox::Icon, const QString& title, const QString& text) {
                boxes_.append(title + ": " + text);
            });
    }
    qint64 OpenAdd() {
        QSignalSpy connected(host_.get(), &CaptureHost::Connected);
        host_->AddEngine();
        EXPECT_TRUE(connected.wait(kWaitMs));
        return host_->ProcessId();
    }
    // The browser and the helper processes of its web engine.
    static QList<qint64> Family(qint64 pid) {
        QList<qint64> family{pid};
        for (qsizetype i = 0; i < family.size(); ++i) family += ChildrenOf(family.at(i));
        return family;
    }

    EngineStore store_;
    EngineLists lists_{store_};
    std::unique_ptr<CaptureHost> host_;
    QStringList boxes_;
};

TEST_F(CaptureProcessTest, ACrashedBrowserIsToldAndAnotherOneStarts) {
    const qint64 first = OpenAdd();
    ASSERT_GT(first, 0);
    EXPECT_TRUE(host_->ShowCaptureStatus("working"));
    QSignalSpy closed(host_.get(), &CaptureHost::WindowClosed);
    ::kill(static_cast<pid_t>(first), SIGSEGV);
    ASSERT_TRUE(closed.wait(kWaitMs));
    ASSERT_EQ(boxes_.size(), 1);
    EXPECT_TRUE(boxes_.first().startsWith("Korvalen - Error: The capture browser stopped"));
    EXPECT_FALSE(host_->ShowCaptureStatus("working"));

    const qint64 second = OpenAdd();
    EXPECT_GT(second, 0);
    EXPECT_NE(second, first);
}

// What the kernel sends a write past the user's file-size limit: the write fails instead, and
// the browser goes on.
TEST_F(CaptureProcessTest, TheFileSizeSignalDoesNotEndTheBrowser) {
    const qint64 pid = OpenAdd();
    ASSERT_GT(pid, 0);
    ASSERT_EQ(::kill(static_cast<pid_t>(pid), SIGXFSZ), 0);
    // Handled, and the browser back asleep in its event loop; a process the signal ends never
    // sleeps again.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !Running(pid) || (!SignalPending(pid, SIGXFSZ) && State(pid) == "S"); },
        kWaitMs));
    EXPECT_TRUE(Running(pid));
    EXPECT_TRUE(host_->ShowCaptureStatus("working"));
    EXPECT_TRUE(boxes_.isEmpty()) << boxes_.join('\n').toStdString();
}

TEST_F(CaptureProcessTest, NoBrowserProcessOutlivesTheTrayProgramsExit) {
    const qint64 pid = OpenAdd();
    ASSERT_GT(pid, 0);
    // The web engine starts its helpers with the first page.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Family(pid).size() > 1; }, kWaitMs));
    const QList<qint64> family = Family(pid);
    host_.reset();
    EXPECT_TRUE(QTest::qWaitFor([&] { return std::none_of(family.begin(), family.end(), Running); },
                                10000));
    EXPECT_TRUE(boxes_.isEmpty()) << boxes_.join('\n').toStdString();
}

}  // namespace
}  // namespace kv
