/*
 * Runs Application through whole runs in the temporary home given by TempHome::Current(): first
 * and later starts, a second instance, a damaged store and a store that cannot be made, settings
 * saved at exit, and left-over search pages. Each test makes its instances through NewApp, which
 * routes store messages into the fixture's one list so they can be counted and inspected. A run
 * goes Main, then ExitProgram to ask for the exit, then Shutdown to tear down and save. Results
 * are read from disk afterwards, either by reopening the store or by comparing its raw bytes.
 */
#include "app/application.h"
#include "search/search_pages.h"
#include "store/engine_store.h"
#include "support/temp_home.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace kv {
namespace {

QByteArray FileBytes(const QString& path) {
    QFile file(path);
    // Gives an empty array when the file cannot be opened.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class ApplicationTest : public testing::Test {
protected:
    // Each call makes a separate Application, but all of them feed the same messages list, so
    // tests with two instances see both instances' messages together.
    std::unique_ptr<Application> NewApp() {
        auto app = std::make_unique<Application>();
        app->SetMessageSink([this](const StoreMessage& message) { messages.push_back(message); });
        return app;
    }
    std::vector<StoreMessage> messages;
};

TEST_F(ApplicationTest, FirstStartCreatesTheDefaultStoreAndLaterStartsDoNot) {
    const QString storePath = kvtest::TempHome::Current().StorePath();
    {
        auto app = NewApp();
        ASSERT_EQ(app->Main(), Application::StartResult::Running);
        EXPECT_TRUE(app->FirstStart());
        EXPECT_EQ(app->StorePath(), storePath);
        // The first start creates the default store with 9 engines. The later start below finds
        // the same 9 without creating the store again.
        EXPECT_EQ(app->Store().CountEngines(), 9);
        // The spy is made before ExitProgram so that it records the signal. Argument 0 is the exit
        // code: 0 here for a normal exit, 1 in the damaged-store test.
        QSignalSpy exitRequested(app.get(), &Application::ExitRequested);
        app->ExitProgram();
        ASSERT_EQ(exitRequested.count(), 1);
        EXPECT_EQ(exitRequested.at(0).at(0).toInt(), 0);
        // Asking to exit tears nothing down: a handler that asked may still be running.
        EXPECT_TRUE(app->Store().IsOpen());
        app->Shutdown();
        EXPECT_FALSE(app->Store().IsOpen());
    }
    // The first instance was destroyed at the end of the block above, so this one starts in the
    // same home as a later run.
    auto app = NewApp();
    ASSERT_EQ(app->Main(), Application::StartResult::Running);
    EXPECT_FALSE(app->FirstStart());
    EXPECT_EQ(app->Store().CountEngines(), 9);
    EXPECT_TRUE(messages.empty());
}

TEST_F(ApplicationTest, ASecondInstanceEndsAtOnceWithoutTouchingTheStore) {
    auto first = NewApp();
    ASSERT_EQ(first->Main(), Application::StartResult::Running);
    auto second = NewApp();
    // The second instance stops while the first still runs: its store is never opened and the
    // first's stays open.
    EXPECT_EQ(second->Main(), Application::StartResult::AlreadyRunning);
    EXPECT_FALSE(second->Store().IsOpen());
    EXPECT_TRUE(first->Store().IsOpen());
}

TEST_F(ApplicationTest, SettingsChangedWhileRunningAreInTheCompactedStoreAfterExit) {
    auto app = NewApp();
    ASSERT_EQ(app->Main(), Application::StartResult::Running);
    app->Settings().frmSearchLeft = -300;
    app->Settings().frmSearchWidth = 400;
    app->ExitProgram();
    app->Shutdown();

    EngineStore store;
    ASSERT_TRUE(store.OpenStore(app->StorePath()));
    // Settings are stored as key=value lines ended by CR LF. A negative value is written with its
    // sign, so "-300" is matched.
    EXPECT_TRUE(store.ReadSettingsText().contains("frmSearchLeft=-300\r\n"));
    EXPECT_TRUE(store.ReadSettingsText().contains("frmSearchWidth=400\r\n"));
}

TEST_F(ApplicationTest, ADamagedStoreIsReportedAndLeftAsItWas) {
    const QString storePath = kvtest::TempHome::Current().StorePath();
    {
        // A normal first start, so that the damage is met on a later start.
        auto app = NewApp();
        ASSERT_EQ(app->Main(), Application::StartResult::Running);
        app->ExitProgram();
        app->Shutdown();
    }
    QFile file(storePath);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Overwrites the whole store with 4096 'Z' bytes. before reads it back so the check after the
    // failed start compares the file byte for byte.
    file.write(QByteArray(4096, 'Z'));
    file.close();
    const QByteArray before = FileBytes(storePath);

    auto app = NewApp();
    QSignalSpy exitRequested(app.get(), &Application::ExitRequested);
    // A start that cannot open the store closes it, sets Exiting, requests exit with code 1 and
    // sends exactly one OpenFailed message.
    EXPECT_EQ(app->Main(), Application::StartResult::Failed);
    EXPECT_TRUE(app->StoreClosed());
    EXPECT_TRUE(app->Exiting());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].kind, StoreMessage::Kind::OpenFailed);
    ASSERT_EQ(exitRequested.count(), 1);
    EXPECT_EQ(exitRequested.at(0).at(0).toInt(), 1);
    EXPECT_EQ(FileBytes(storePath), before);
}

TEST_F(ApplicationTest, AStoreThatCannotBeMadeIsReportedOnce) {
    // A file where the data folder should be: the store's folder cannot be made.
    const QString storePath = kvtest::TempHome::Current().StorePath();
    // folder is the store's parent directory. Its own parent is created, and then an empty file
    // takes folder's name, so the store's directory cannot be made.
    const QString folder = QFileInfo(storePath).absolutePath();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(folder).absolutePath()));
    QFile blocker(folder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    auto app = NewApp();
    EXPECT_EQ(app->Main(), Application::StartResult::Failed);
    EXPECT_TRUE(app->StoreClosed());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].kind, StoreMessage::Kind::CreateFailed);
}

TEST_F(ApplicationTest, SearchPagesAreRemovedAtStartAndAtExitButNotByASecondInstance) {
    const QString folder = SearchPagesFolder();
    // Writes a page holding search words under a name like the application's search pages, so its
    // clean-up would take the file.
    auto writePage = [&](const QString& name) {
        QFile page(folder + "/" + name);
        EXPECT_TRUE(page.open(QIODevice::WriteOnly));
        page.write("<input value=\"secret words\">");
        return page.fileName();
    };
    // Left by a run that ended before its pages were deleted.
    const QString leftover = writePage("$KVlast-run.tmp.html");
    auto first = NewApp();
    ASSERT_EQ(first->Main(), Application::StartResult::Running);
    EXPECT_FALSE(QFileInfo::exists(leftover));

    const QString pending = writePage("$KVpending.tmp.html");
    auto second = NewApp();
    // A second instance stops before any clean-up, so the page written while the first runs is
    // still there until the first one exits.
    ASSERT_EQ(second->Main(), Application::StartResult::AlreadyRunning);
    EXPECT_TRUE(QFileInfo::exists(pending));

    first->ExitProgram();
    first->Shutdown();
    EXPECT_FALSE(QFileInfo::exists(pending));
}

}  // namespace
}  // namespace kv
