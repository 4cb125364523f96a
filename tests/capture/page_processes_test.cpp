#include "capture/page_processes.h"

#include "support/child_processes.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>

namespace kv {
namespace {

// A process started with the given type argument (none for a program of its own) that starts
// one child of type "renderer" and prints the child's id.
class ParentWithAPage {
public:
    explicit ParentWithAPage(const char* type) {
        QStringList arguments{
            "-c",
            "import subprocess, sys, time\n"
            "child = subprocess.Popen([sys.executable, '-c', 'import time; time.sleep(120)', "
            "'--type=renderer'])\n"
            "print(child.pid, flush=True)\n"
            "time.sleep(120)\n"};
        if (type) arguments.append(type);
        process_.start("python3", arguments);
        if (process_.waitForReadyRead(10000)) page_ = process_.readLine().trimmed().toLongLong();
    }
    ~ParentWithAPage() {
        if (page_ > 0) ::kill(pid_t(page_), SIGKILL);
        process_.kill();
        process_.waitForFinished(10000);
    }
    qint64 Page() const { return page_; }

private:
    QProcess process_;
    qint64 page_ = 0;
};

TEST(PageProcessesTest, OnlyTheEnginesOwnPagesAreFoundAndEnded) {
    // The engine's zygote starts its pages; a browser this program started (as a test does)
    // starts pages of its own, which are not this program's.
    ParentWithAPage engine("--type=zygote");
    ParentWithAPage browser(nullptr);
    ASSERT_GT(engine.Page(), 0);
    ASSERT_GT(browser.Page(), 0);
    const qint64 self = QCoreApplication::applicationPid();
    // The children have set their own command lines once they run.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return PageProcesses(self).contains(engine.Page()); }, 10000));
    EXPECT_FALSE(PageProcesses(self).contains(browser.Page()));

    EXPECT_EQ(EndPageProcesses(self, 0), QList<qint64>{engine.Page()});
    EXPECT_TRUE(QTest::qWaitFor([&] { return !kvtest::IsRunning(engine.Page()); }, 10000));
    EXPECT_TRUE(kvtest::IsRunning(browser.Page()));
    // A process outside the tree is never signalled, whatever the engine says it is.
    EXPECT_TRUE(EndPageProcesses(self, 1).isEmpty());
}

}  // namespace
}  // namespace kv
