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

bool Running(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return false;
    // A process that ended but was not reaped yet is no longer running.
    const QByteArray text = stat.readAll();
    return text.mid(text.lastIndexOf(')') + 2, 1) != "Z";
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
