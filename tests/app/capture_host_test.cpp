/*
 * Tests the tray-side host of the capture browser against a real store file. Each test sets the
 * capture program's plan in the environment, then calls AddEngine, EditEngine or KeepWarm and
 * waits for the window to close. It then checks three things: the EngineStored signals, the rows
 * in the Definitions recordset, and the message boxes that the host's callback records. The
 * fixture seeds one engine, "First", with order 4, and several tests count rows or orders from
 * that start.
 */
#include "app/capture_host.h"
#include "store/engine_keywords.h"
#include "store/engine_lists.h"
#include "store/engine_store.h"
#include "store/property_bag.h"
#include "store/recordset.h"
#include "support/child_processes.h"
#include "support/engine_rows.h"
#include "support/post_pages.h"
#include "support/taken_temp_folder.h"
#include "support/temp_home.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace kv {
namespace {

// The tray side against a stand-in capture program; the store is a real file.
class CaptureHostTest : public testing::Test {
protected:
    // The store is created and then opened before the host gets it. The single seeded row gives
    // firstId_, and with order 4 an added engine is expected at order 5.
    void SetUp() override {
        const QString path = kvtest::TempHome::Current().StorePath();
        ASSERT_TRUE(store_.CreateStore(path));
        ASSERT_TRUE(store_.OpenStore(path));
        firstId_ = kvtest::AddEngineRow(store_.Definitions(), {"First", 4, {}, false, {}});
        host_ = std::make_unique<CaptureHost>(
            store_, lists_, qEnvironmentVariable("KV_FAKE_CAPTURE_PROGRAM"),
            [this](QMessageBox::Icon, const QString& title, const QString& text) {
                // Each box is kept as title and text joined by ": ", so tests can match whole
                // strings such as "Korvalen - Error: ...".
                boxes_.append(title + ": " + text);
            });
        // An added engine's Icon field is compared with this exact string, so both must stay the
        // same.
        host_->SetDefaultIcon("ZGVmYXVsdA==");
    }
    // Sets KV_FAKE_CAPTURE in this process's environment, which a child started afterwards
    // inherits. Plan must therefore come before the call that starts the capture program,
    // including KeepWarm.
    void Plan(const char* plan) { qputenv("KV_FAKE_CAPTURE", plan); }
    // Waits until the capture window is gone, however it went.
    void WaitForClose() {
        // The spy exists before IsWindowOpen is checked, so a WindowClosed emitted while waiting
        // is counted. If no window is open, this returns at once.
        QSignalSpy closed(host_.get(), &CaptureHost::WindowClosed);
        if (host_->IsWindowOpen()) {
            ASSERT_TRUE(closed.wait(20000));
        }
    }
    QVariant Field(int id, const char* field) {
        Recordset& definitions = store_.Definitions();
        // When no row has the ID this gives an invalid QVariant, so toString yields an empty
        // string and toInt yields 0.
        if (!definitions.FindFirst(QStringLiteral("ID=%1").arg(id))) return {};
        return definitions.Value(field);
    }

    EngineStore store_;
    EngineLists lists_{store_};
    std::unique_ptr<CaptureHost> host_;
    QStringList boxes_;
    int firstId_ = 0;
};

TEST_F(CaptureHostTest, AnAddedEngineIsStoredAfterTheLastWithTheDefaultIcon) {
    Plan("save");
    QSignalSpy stored(host_.get(), &CaptureHost::EngineStored);
    host_->AddEngine();
    WaitForClose();
    ASSERT_EQ(stored.count(), 1);
    // The first argument of EngineStored is the ID of the row written.
    const int id = stored.at(0).at(0).toInt();
    EXPECT_NE(id, firstId_);
    EXPECT_EQ(Field(id, "Name").toString(), "Fake");
    // The seeded order 4 plus one puts the new engine after the last.
    EXPECT_EQ(Field(id, "Order").toInt(), 5);
    EXPECT_EQ(Field(id, "Icon").toString(), "ZGVmYXVsdA==");
    EXPECT_TRUE(boxes_.isEmpty()) << boxes_.join('\n').toStdString();
}

TEST_F(CaptureHostTest, AnEditKeepsIdAndOrderAndGuardsTheEngineUntilItEnds) {
    Plan("save");
    QSignalSpy stored(host_.get(), &CaptureHost::EngineStored);
    host_->EditEngine(firstId_);
    // The edited ID is set as soon as EditEngine returns and reads 0 again once the window has
    // closed.
    EXPECT_EQ(host_->EditedEngineId(), firstId_);
    WaitForClose();
    ASSERT_EQ(stored.count(), 1);
    EXPECT_EQ(stored.at(0).at(0).toInt(), firstId_);
    EXPECT_EQ(Field(firstId_, "Name").toString(), "First 2");
    EXPECT_EQ(Field(firstId_, "Order").toInt(), 4);
    // An edit must not add a row: the seeded engine stays the only one.
    EXPECT_EQ(store_.Definitions().RecordCount(), 1);
    EXPECT_EQ(host_->EditedEngineId(), 0);
}

// The capture writes the engine's form data afresh; its keywords are not the page's to drop.
TEST_F(CaptureHostTest, AnEditKeepsTheEnginesKeywords) {
    std::optional<EngineRecord> first = store_.Catalogue().Engine(firstId_);
    ASSERT_TRUE(first);
    // The keywords are kept inside Data2, so an edit that rewrites the form data must carry them
    // over.
    first->fields.data2 = WithEngineKeywords(first->fields.data2, {"f", "fi"});
    ASSERT_TRUE(store_.Catalogue().Update(firstId_, first->fields));
    Plan("save-fresh");
    QSignalSpy stored(host_.get(), &CaptureHost::EngineStored);
    host_->EditEngine(firstId_);
    WaitForClose();
    ASSERT_EQ(stored.count(), 1);
    EXPECT_EQ(Field(firstId_, "Name").toString(), "First 2");
    EXPECT_EQ(EngineKeywords(Field(firstId_, "Data2").toString()), (QStringList{"f", "fi"}));
}

TEST_F(CaptureHostTest, TheCaptureMayChangeOnlyTheEngineOpenForEditing) {
    const int otherId = kvtest::AddEngineRow(store_.Definitions(), {"Other", 5, {}, false, {}});
    // Under this plan the capture tries to save to an engine other than the one being edited. The
    // count of zero and both unchanged names show the write was refused as a whole.
    Plan("save-other");
    QSignalSpy stored(host_.get(), &CaptureHost::EngineStored);
    host_->EditEngine(firstId_);
    WaitForClose();
    EXPECT_EQ(stored.count(), 0);
    EXPECT_EQ(Field(otherId, "Name").toString(), "Other");
    EXPECT_EQ(Field(firstId_, "Name").toString(), "First");
}

// The capture program hosts hostile pages: the POST page it sends is checked before it is kept,
// on an add and on an edit alike.
TEST_F(CaptureHostTest, APostPageIsStoredOnlyWhenEveryFormGoesToTheWeb) {
    Plan("save-post");
    // Every case runs as an add and as an edit. The record count and the first engine's Data1 are
    // read before each run, so a refused run can be shown to have changed neither.
    for (const kvtest::PostPageCase& c : kvtest::PostPageCases()) {
        for (const bool edit : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (edit ? " (edit)" : " (add)"));
            qputenv("KV_FAKE_CAPTURE_PAGE", c.page.toUtf8());
            const int engines = store_.Definitions().RecordCount();
            const QString firstPage = Field(firstId_, "Data1").toString();
            QSignalSpy stored(host_.get(), &CaptureHost::EngineStored);
            if (edit) {
                host_->EditEngine(firstId_);
            } else {
                host_->AddEngine();
            }
            WaitForClose();
            if (!c.refused) {
                ASSERT_EQ(stored.count(), 1);
                const int id = stored.at(0).at(0).toInt();
                // The stored ID equals the seeded one exactly when editing; an add gets a new ID.
                EXPECT_EQ(id == firstId_, edit);
                EXPECT_EQ(Field(id, "Data1").toString(), c.page);
                EXPECT_TRUE(Field(id, "PostMethod").toBool());
                // An accepted case skips the refusal checks below.
                continue;
            }
            EXPECT_EQ(stored.count(), 0);
            EXPECT_EQ(store_.Definitions().RecordCount(), engines);
            EXPECT_EQ(Field(firstId_, "Data1").toString(), firstPage);
        }
    }
    EXPECT_TRUE(boxes_.isEmpty()) << boxes_.join('\n').toStdString();
}

TEST_F(CaptureHostTest, AnEngineThatDoesNotExistOpensNothing) {
    // An ID 100 past the seeded one matches no row, so no process starts and no edit is recorded.
    host_->EditEngine(firstId_ + 100);
    EXPECT_FALSE(host_->IsWindowOpen());
    EXPECT_EQ(host_->ProcessId(), 0);
    EXPECT_EQ(host_->EditedEngineId(), 0);
}

TEST_F(CaptureHostTest, AnAddRightAfterAWindowClosedOpensANewBrowser) {
    Plan("save");
    QSignalSpy stored(host_.get(), &CaptureHost::EngineStored);
    host_->AddEngine();
    WaitForClose();
    // The first browser is still on its way out when the next Add comes.
    host_->AddEngine();
    WaitForClose();
    EXPECT_EQ(stored.count(), 2);
    EXPECT_TRUE(boxes_.isEmpty()) << boxes_.join('\n').toStdString();
}

TEST_F(CaptureHostTest, ALostCaptureIsToldAndStoresNothing) {
    // Both plans must end the same way: one error box, no edit left open and the store untouched.
    for (const char* plan : {"crash", "token"}) {
        SCOPED_TRACE(plan);
        boxes_.clear();
        Plan(plan);
        // A connection without our token is dropped like a crashed one.
        host_->EditEngine(firstId_);
        WaitForClose();
        EXPECT_FALSE(host_->IsWindowOpen());
        EXPECT_EQ(host_->EditedEngineId(), 0);
        ASSERT_EQ(boxes_.size(), 1);
        EXPECT_TRUE(
            boxes_.first().startsWith("Korvalen - Error: The capture browser stopped "
                                      "unexpectedly."));
        EXPECT_EQ(Field(firstId_, "Name").toString(), "First");
        EXPECT_EQ(store_.Definitions().RecordCount(), 1);
    }
}

TEST_F(CaptureHostTest, AFolderNameTakenInTheTempFolderDoesNotStopTheBrowser) {
    // A folder in the temp folder that this user does not control takes a name the host might use;
    // adding must still work.
    ASSERT_TRUE(kvtest::TakeOwnFolderInTemp(kvtest::StrongestTakeover()));
    Plan("save");
    QSignalSpy stored(host_.get(), &CaptureHost::EngineStored);
    host_->AddEngine();
    // The browser's connection waits in a folder only this user may enter.
    const QString folder = kvtest::RuntimeFolderInData();
    EXPECT_EQ(QDir(folder).entryList({QStringLiteral("korvalen-capture-*")}, QDir::System).size(),
              1);
    struct stat info {};
    ASSERT_EQ(::lstat(QFile::encodeName(folder).constData(), &info), 0);
    // The runtime folder must be owner-only (mode 0700) and owned by the effective user.
    EXPECT_EQ(info.st_mode & 07777, 0700u);
    EXPECT_EQ(info.st_uid, ::geteuid());
    WaitForClose();
    EXPECT_EQ(stored.count(), 1);
    EXPECT_TRUE(boxes_.isEmpty()) << boxes_.join('\n').toStdString();
}

// While the manager is open one process, started before any Add, serves every window.
TEST_F(CaptureHostTest, AWarmProcessServesEveryAddAndEndsWithTheManager) {
    Plan("save");
    QSignalSpy connected(host_.get(), &CaptureHost::Connected);
    QSignalSpy stored(host_.get(), &CaptureHost::EngineStored);
    // Warming starts the process at once, before any Add, so ProcessId is already nonzero.
    host_->KeepWarm(true);
    const qint64 pid = host_->ProcessId();
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(connected.wait(20000));
    for (int add = 1; add <= 2; ++add) {
        host_->AddEngine();
        WaitForClose();
        EXPECT_EQ(stored.count(), add);
        // Both adds reuse the warm process, so its ID never changes between windows.
        EXPECT_EQ(host_->ProcessId(), pid);
        EXPECT_TRUE(kvtest::IsRunning(pid));
    }
    // The socket it came through is gone once it connected.
    EXPECT_TRUE(QDir(kvtest::TempHome::Current().RuntimeDir())
                    .entryList({QStringLiteral("korvalen-capture-*")}, QDir::System)
                    .isEmpty());
    host_->KeepWarm(false);
    EXPECT_EQ(host_->ProcessId(), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !kvtest::IsRunning(pid); }, 20000));
    // Two adds and one connection: the process connected once and served both windows.
    EXPECT_EQ(connected.count(), 1);
    EXPECT_TRUE(boxes_.isEmpty()) << boxes_.join('\n').toStdString();
}

TEST_F(CaptureHostTest, AWindowOpenWhenTheManagerClosesEndsItsProcessWhenItCloses) {
    Plan("hold");
    QSignalSpy stored(host_.get(), &CaptureHost::EngineStored);
    host_->KeepWarm(true);
    host_->AddEngine();
    const qint64 pid = host_->ProcessId();
    // Ending the warm period while a window is open leaves the process running under the same ID.
    host_->KeepWarm(false);
    EXPECT_EQ(host_->ProcessId(), pid);
    EXPECT_TRUE(host_->IsWindowOpen());
    // The capture goes on and is stored; then the window closes and its process ends.
    EXPECT_TRUE(host_->ShowCaptureStatus("go on"));
    WaitForClose();
    EXPECT_EQ(stored.count(), 1);
    // The process ID clears only once the open window has closed.
    EXPECT_EQ(host_->ProcessId(), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !kvtest::IsRunning(pid); }, 20000));
    EXPECT_TRUE(boxes_.isEmpty()) << boxes_.join('\n').toStdString();
}

TEST_F(CaptureHostTest, AManagerClosedBeforeItsProcessConnectedLeavesNoProcess) {
    Plan("save");
    host_->KeepWarm(true);
    const qint64 pid = host_->ProcessId();
    ASSERT_GT(pid, 0);
    // Warming is switched off before the process has connected, which must still end it.
    host_->KeepWarm(false);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !kvtest::IsRunning(pid); }, 20000));
    // A later Add starts another one.
    QSignalSpy stored(host_.get(), &CaptureHost::EngineStored);
    host_->AddEngine();
    WaitForClose();
    EXPECT_EQ(stored.count(), 1);
    EXPECT_TRUE(boxes_.isEmpty()) << boxes_.join('\n').toStdString();
}

TEST_F(CaptureHostTest, HelpAsksTheHook) {
    int asked = 0;
    host_->SetHelpHook([&] { ++asked; });
    Plan("help");
    host_->AddEngine();
    WaitForClose();
    EXPECT_EQ(asked, 1);
}

// A runtime folder the socket's name does not fit into (a local socket's path is at most
// 107 bytes): the user is told what failed, not that there was no folder.
TEST_F(CaptureHostTest, AFailedListenSaysWhatFailed) {
    QString folder = kvtest::TempHome::Current().RuntimeDir();
    while (folder.size() < 100) folder += QStringLiteral("/deeper");
    ASSERT_TRUE(QDir().mkpath(folder));
    // Owner-only permissions, so the folder is refused for what it fails at, not for being unsafe.
    ASSERT_TRUE(QFile::setPermissions(
        folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    // The host builds the socket path from XDG_RUNTIME_DIR, so the message must name this long
    // folder.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(folder));
    host_->AddEngine();
    EXPECT_FALSE(host_->IsWindowOpen());
    EXPECT_EQ(host_->ProcessId(), 0);
    ASSERT_EQ(boxes_.size(), 1);
    EXPECT_TRUE(
        boxes_.first().startsWith("Korvalen - Error: The capture browser cannot be opened: "
                                  "its connection could not be set up at " +
                                  folder + "/korvalen-capture-"))
        << boxes_.first().toStdString();
    // The message also names the call that failed.
    EXPECT_TRUE(boxes_.first().contains("QLocalServer::listen")) << boxes_.first().toStdString();
    // A warm-up that fails says nothing; the Add that needs the process does.
    host_->KeepWarm(true);
    EXPECT_EQ(boxes_.size(), 1);
}

TEST_F(CaptureHostTest, AReportAsksTheHookWithThePagesAddress) {
    QStringList reported;
    host_->SetReportHook([&](const QString& address) { reported.append(address); });
    Plan("report");
    host_->AddEngine();
    WaitForClose();
    // The hook receives the page's address, and nothing is stored: the seeded row stays the only
    // one.
    EXPECT_EQ(reported, QStringList{"http://bad.example/"});
    EXPECT_EQ(store_.Definitions().RecordCount(), 1);
}

TEST_F(CaptureHostTest, StatusTextReachesOnlyAnOpenWindow) {
    // Before any window is open the status has nowhere to go. With the "crash" plan it is accepted
    // only while the window lasts.
    EXPECT_FALSE(host_->ShowCaptureStatus("hello"));
    Plan("crash");
    host_->AddEngine();
    EXPECT_TRUE(host_->ShowCaptureStatus("hello"));
    WaitForClose();
    EXPECT_FALSE(host_->ShowCaptureStatus("hello"));
}

}  // namespace
}  // namespace kv
