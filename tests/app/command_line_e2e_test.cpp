// The command line against the real program in a throw-away desktop session: later starts of
// korvalen hand --toggle and --search to the running instance, or start it first.
#include "desktop_driver.h"

#include "platform/single_instance.h"
#include "store/engine_keywords.h"
#include "store/engine_store.h"
#include "support/temp_home.h"

#include <QLockFile>

#include <csignal>

namespace kvtest {
namespace {

bool SearchWindowVisible() {
    return !VisibleWindow(kSearchWindowName).isEmpty();
}

struct CommandResult {
    int exitCode = -1;
    QString errors;
};

class CommandLineTest : public DesktopTest {
protected:
    // Runs `korvalen arguments` to its end; a program it starts keeps its messages on ours.
    static CommandResult Run(const QStringList& arguments) {
        QProcess command;
        command.setProcessChannelMode(QProcess::SeparateChannels);
        command.start(qEnvironmentVariable("KV_KORVALEN"), arguments);
        if (!command.waitForFinished(90000)) return {};
        const QString errors = QString::fromLocal8Bit(command.readAllStandardError());
        return {command.exitStatus() == QProcess::NormalExit ? command.exitCode() : -1, errors};
    }

    // The instance a command started runs outside any QProcess of ours: it is found by its lock
    // and ended as a log-out ends it.
    static void EndStartedInstance() {
        qint64 pid = 0;
        QString host;
        QString application;
        ASSERT_TRUE(QLockFile(kv::SingleInstance::DefaultLockPath())
                        .getLockInfo(&pid, &host, &application));
        ASSERT_GT(pid, 0);
        ::kill(static_cast<pid_t>(pid), SIGTERM);
        EXPECT_TRUE(WaitUntil([pid] { return !kv::ProcessAlive(pid); }, 20000));
    }
};

TEST_F(CommandLineTest, ToggleShowsAndHidesTheStripOfTheRunningInstance) {
    SkipFirstStart();
    StartAndWaitForTray();
    ASSERT_FALSE(SearchWindowVisible());

    CommandResult result = Run({"--toggle"});
    EXPECT_EQ(result.exitCode, 0) << result.errors.toStdString();
    ASSERT_TRUE(WaitUntil(SearchWindowVisible, 10000));

    result = Run({"--toggle"});
    EXPECT_EQ(result.exitCode, 0) << result.errors.toStdString();
    EXPECT_TRUE(WaitUntil([] { return !SearchWindowVisible(); }, 10000));
    Terminate();
}

TEST_F(CommandLineTest, SearchReachesTheBrowserAndAnUnknownEngineIsNamed) {
    SkipFirstStart();
    StartAndWaitForTray();

    CommandResult result = Run({"--search", "a b", "--engine", "Google"});
    EXPECT_EQ(result.exitCode, 0) << result.errors.toStdString();
    ASSERT_TRUE(browser->WaitForCount(1, 15000));
    EXPECT_EQ(browser->Received().value(0), "http://www.google.com/search?hl=en&q=%61%20%62");

    result = Run({"--search", "a b", "--engine", "No Such Engine"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(result.errors.contains("Unknown engine \"No Such Engine\""))
        << result.errors.toStdString();
    EXPECT_TRUE(result.errors.contains("\"Google\"")) << result.errors.toStdString();

    result = Run({"--search"});
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_TRUE(result.errors.contains("--help")) << result.errors.toStdString();
    // Nothing more reached the browser, and the instance still runs.
    EXPECT_EQ(browser->Received().size(), 1);
    EXPECT_EQ(korvalen.state(), QProcess::Running);
    Terminate();
}

TEST_F(CommandLineTest, AKeywordBeforeTheWordsPicksItsEngine) {
    SkipFirstStart();
    {
        // The store the program finds: the strip chooses Plain, the lowest Order.
        kv::EngineStore store;
        const QString path = TempHome::Current().StorePath();
        ASSERT_TRUE(store.CreateStore(path));
        ASSERT_TRUE(store.OpenStore(path));
        const QString marker = QStringLiteral("%^#*)(!*@^$*");
        ASSERT_NE(store.Catalogue().AddWithNextOrder(
                      {"Plain", "http://127.0.0.1/plain?q=" + marker, {}, false, {}}),
                  0);
        ASSERT_NE(store.Catalogue().AddWithNextOrder({"Wiki",
                                                      "http://127.0.0.1/wiki?q=" + marker,
                                                      kv::WithEngineKeywords({}, {"w", "wp"}),
                                                      false,
                                                      {}}),
                  0);
    }
    StartAndWaitForTray();

    struct Case {
        QStringList arguments;
        const char* address;
    };
    const Case cases[] = {
        {{"--search", "w cats"}, "http://127.0.0.1/wiki?q=%63%61%74%73"},
        {{"--search", "WP  big cats"}, "http://127.0.0.1/wiki?q=%62%69%67%20%63%61%74%73"},
        // An unknown first word is searched for, with the engine the strip has chosen.
        {{"--search", "ww cats"}, "http://127.0.0.1/plain?q=%77%77%20%63%61%74%73"},
        // An engine named is taken as named, with every word.
        {{"--search", "w cats", "--engine", "Plain"},
         "http://127.0.0.1/plain?q=%77%20%63%61%74%73"},
    };
    int received = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const CommandResult result = Run(c.arguments);
        EXPECT_EQ(result.exitCode, 0) << result.errors.toStdString();
        ASSERT_TRUE(browser->WaitForCount(++received, 15000));
        EXPECT_EQ(browser->Received().value(received - 1), c.address);
    }

    // A keyword with nothing after it is not a search for nothing.
    const CommandResult result = Run({"--search", "w "});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(result.errors.contains("no words to search for after the keyword \"w\""))
        << result.errors.toStdString();
    EXPECT_EQ(browser->Received().size(), received);
    Terminate();
}

TEST_F(CommandLineTest, ToggleStartsTheProgramWhenItIsNotRunning) {
    SkipFirstStart();
    const CommandResult result = Run({"--toggle"});
    EXPECT_EQ(result.exitCode, 0) << result.errors.toStdString();
    EXPECT_TRUE(WaitUntil(SearchWindowVisible, 20000));
    EndStartedInstance();
}

}  // namespace
}  // namespace kvtest
