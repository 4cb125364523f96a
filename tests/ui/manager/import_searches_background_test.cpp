// The import dialog's work in the background: reading the browsers in a worker and fetching
// icons the sources only name by web address.
#include "exchange/engine_icon_queue.h"
#include "icons/icon_fixtures.h"
#include "icons/icon_web_server.h"
#include "store/engine_lists.h"
#include "store/engine_store.h"
#include "store/icon_conversions.h"
#include "support/temp_home.h"
#include "ui/manager/import_searches_dialog.h"
#include "ui/widgets/default_engine_picture.h"

#include <QPointer>
#include <QPushButton>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace kv {
namespace {

using kvtest::IconWebServer;

// Builds one source for a reader callback; its title becomes the group's top line in the tree,
// which is what TopLines compares.
ImportSource Source(const QString& title, std::vector<ForeignEngine> engines) {
    return {.title = title, .engines = std::move(engines)};
}

ForeignEngine Engine(const QString& name, const QString& iconAddress = {}) {
    return {.name = name,
            .address = "https://" + name.toLower() + ".example/?q={searchTerms}",
            .iconAddress = QUrl(iconAddress)};
}

// A reader that hands on its first source at once and the second only when released, as a
// large profile keeps the worker busy.
struct GatedReader {
    // A default QSemaphore holds no permits, so the reader blocks in acquire after the first
    // source until the test calls release.
    QSemaphore gate;
    // Written on the worker thread and read by the test thread, hence atomic. The test waits on it
    // to know the reader has returned.
    std::atomic<bool> finished{false};
    // Holds the negation of the sink's answer for the second source: true means the dialog refused
    // it, as happens after reject or delete.
    std::atomic<bool> secondRefused{false};

    // The lambda captures the shared_ptr by value, so the gate and flags stay alive while the
    // worker runs, even after the test's own pointer is gone.
    static ImportSearchesDialog::SourceReader Of(const std::shared_ptr<GatedReader>& reader) {
        return [reader](const ImportSourceSink& found) {
            found(Source("First", {Engine("One")}));
            reader->gate.acquire();
            reader->secondRefused = !found(Source("Second", {Engine("Two")}));
            reader->finished = true;
        };
    }
};

// Renders the first-column icon at 16x16 and converts it to ARGB32, so comparisons do not depend
// on the pixmap's native format.
QImage RowPicture(const QTreeWidgetItem* row) {
    return row->icon(0).pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
}

// QImage equality also compares formats, so both sides are converted to ARGB32 before the pixels
// are compared.
bool ShowsDefaultPicture(const QTreeWidgetItem* row) {
    return RowPicture(row) == DefaultEnginePicture().convertToFormat(QImage::Format_ARGB32);
}

// Each test gets a fresh store at the temp home's store path.
class ImportBackgroundTest : public testing::Test {
protected:
    void SetUp() override {
        const QString path = kvtest::TempHome::Current().StorePath();
        ASSERT_TRUE(store.CreateStore(path));
        ASSERT_TRUE(store.OpenStore(path));
    }

    void TearDown() override {
        // QPointer reads null once the dialog is deleted, and deleting null does nothing, so tests
        // that already deleted it are fine here.
        delete dialog.data();
        // Workers still reading finish with the dialog gone.
        QThreadPool::globalInstance()->waitForDone();
    }

    // The warning hook turns any warning the dialog raises into a test failure instead of a modal
    // box that would block the test.
    void Open(ImportSearchesDialog::SourceReader reader) {
        dialog = new ImportSearchesDialog(store, lists, std::move(reader));
        dialog->SetWarning([](const QString& text) { ADD_FAILURE() << text.toStdString(); });
        dialog->show();
    }

    QStringList TopLines() const {
        QStringList lines;
        for (int i = 0; i < dialog->Tree()->topLevelItemCount(); ++i)
            lines << dialog->Tree()->topLevelItem(i)->text(0);
        return lines;
    }

    // Looks the OK button up by object name; the tests dereference the result directly.
    QPushButton* Ok() const { return dialog->findChild<QPushButton*>("cmdOK"); }

    // The stored engines by name, with their icon blobs.
    QMap<QString, QString> StoredIcons() {
        QMap<QString, QString> icons;
        for (const ListedEngine& listed : store.Catalogue().EnginesByOrder())
            if (const auto engine = store.Catalogue().Engine(listed.id))
                icons.insert(engine->fields.name, engine->fields.icon);
        return icons;
    }

    // Declaration order matters: lists is built from store, so store must come first.
    EngineStore store;
    EngineLists lists{store};
    // A QPointer, so tests can see whether the dialog still exists after deleting or closing it.
    QPointer<ImportSearchesDialog> dialog;
};

TEST_F(ImportBackgroundTest, OpensAtOnceAndListsEachSourceAsItIsRead) {
    const auto reader = std::make_shared<GatedReader>();
    Open(GatedReader::Of(reader));
    // Checked straight after Open, before the event loop has delivered anything from the worker:
    // only the status line is listed.
    EXPECT_EQ(TopLines(), QStringList{"Looking for searches..."});
    EXPECT_FALSE(Ok()->isEnabled());

    // While the worker is held at the gate, the first source is listed and the status line stays
    // below it.
    QTRY_COMPARE(TopLines(), (QStringList{"First", "Looking for searches..."}));
    EXPECT_FALSE(Ok()->isEnabled());
    dialog->accept();  // OK waits for the reading
    EXPECT_TRUE(dialog->isVisible());

    // Lets the reader hand on the second source and return.
    reader->gate.release();
    QTRY_VERIFY(!dialog->IsReading());
    EXPECT_EQ(TopLines(), (QStringList{"First", "Second"}));
    EXPECT_TRUE(Ok()->isEnabled());
    // The sink accepted the second source because the dialog was still open.
    EXPECT_FALSE(reader->secondRefused);

    QTest::mouseClick(Ok(), Qt::LeftButton);
    // QMap keys come out sorted, so this checks which engines were stored, not their order.
    EXPECT_EQ(StoredIcons().keys(), (QStringList{"One", "Two"}));
}

TEST_F(ImportBackgroundTest, NothingFoundSaysSo) {
    // A reader that finds nothing: the status line gives way to the no-browser message, and OK is
    // enabled.
    Open([](const ImportSourceSink&) {});
    QTRY_VERIFY(!dialog->IsReading());
    EXPECT_EQ(TopLines(), QStringList{"No browser with searches was found."});
    EXPECT_TRUE(Ok()->isEnabled());
}

TEST_F(ImportBackgroundTest, ClosingWhileReadingDropsWhatTheWorkerStillReads) {
    // Runs twice: rejecting keeps the dialog object alive, while deleting removes it. In both
    // cases the second source must be refused.
    for (const bool destroy : {false, true}) {
        SCOPED_TRACE(destroy ? "destroyed" : "rejected");
        const auto reader = std::make_shared<GatedReader>();
        Open(GatedReader::Of(reader));
        // Waiting for "First" makes sure the reader is parked at the gate before the dialog
        // closes.
        QTRY_COMPARE(TopLines().first(), "First");
        if (destroy)
            delete dialog.data();
        else
            dialog->reject();

        reader->gate.release();
        QTRY_VERIFY(reader->finished);
        EXPECT_TRUE(reader->secondRefused);
        if (!destroy) {
            // qWait(0) processes pending events, so a queued delivery of "Second" would reach the
            // tree before the check.
            QTest::qWait(0);
            EXPECT_FALSE(TopLines().contains("Second"));
            delete dialog.data();
        }
        // Closing without OK stores nothing, not even the source already listed.
        EXPECT_EQ(store.Catalogue().Count(), 0);
    }
}

class ImportIconTest : public ImportBackgroundTest {
protected:
    void SetUp() override {
        ImportBackgroundTest::SetUp();
        // proxy is built from server, so server must be declared before it.
        ASSERT_TRUE(server.IsListening());
    }

    QTreeWidgetItem* Row(const QString& name) const {
        // MatchRecursive looks inside the groups; with no exact match this gives nullptr.
        const auto found = dialog->Tree()->findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.first();
    }

    IconWebServer server;
    kvtest::ProxyScope proxy{server};
};

TEST_F(ImportIconTest, ArrivedIconsShowAndAreStoredFailedOnesKeepTheDefault) {
    server.Serve(QUrl("http://icons.example.test/good.png"),
                 kvtest::PictureFile(kvtest::RedOverBlue(32), "png"));
    Open([](const ImportSourceSink& found) {
        // One icon is served, one address is not served, and one uses ftp. The last two must fail
        // and keep the default picture.
        found(Source("Icons", {Engine("Good", "http://icons.example.test/good.png"),
                               Engine("Missing", "http://icons.example.test/missing.png"),
                               Engine("Ftp", "ftp://icons.example.test/good.png")}));
    });
    auto* icons = dialog->findChild<EngineIconQueue*>();
    ASSERT_TRUE(icons);
    // The spy is attached before the event loop runs again, so no IconFailed emitted during the
    // waits below is missed.
    QSignalSpy failed(icons, &EngineIconQueue::IconFailed);
    QTRY_VERIFY(!dialog->IsReading());
    QTreeWidgetItem* good = Row("Good");
    ASSERT_TRUE(good);

    // The longer timeout allows for real network round trips through the local server.
    QTRY_VERIFY_WITH_TIMEOUT(kvtest::IsRedOverBlue(RowPicture(good)), 15000);
    QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 2, 15000);
    EXPECT_TRUE(ShowsDefaultPicture(Row("Missing")));
    EXPECT_TRUE(ShowsDefaultPicture(Row("Ftp")));

    QTest::mouseClick(Ok(), Qt::LeftButton);
    const QMap<QString, QString> stored = StoredIcons();
    // QMap orders the keys alphabetically, hence Ftp, Good, Missing.
    ASSERT_EQ(stored.keys(), (QStringList{"Ftp", "Good", "Missing"}));
    const QImage goodIcon = BlobToPicture(stored["Good"]);
    // The 32-pixel served picture is stored scaled to 16x16.
    EXPECT_EQ(goodIcon.size(), QSize(16, 16));
    EXPECT_TRUE(kvtest::IsRedOverBlue(goodIcon));
    // Without an icon of their own: the picture the dialog showed, as a captured engine gets.
    EXPECT_EQ(stored["Missing"], DefaultEngineIconBlob());
    EXPECT_EQ(stored["Ftp"], DefaultEngineIconBlob());
}

TEST_F(ImportIconTest, OkBeforeAnIconArrivesStoresTheSearchWithTheDefaultPicture) {
    server.Serve(QUrl("http://icons.example.test/slow.png"),
                 {.headers = {},
                  .body = kvtest::PictureFile(kvtest::RedOverBlue(16), "png"),
                  .kind = IconWebServer::BodyKind::Stalled});
    Open([](const ImportSourceSink& found) {
        found(Source("Icons", {Engine("Slow", "http://icons.example.test/slow.png")}));
    });
    QTRY_VERIFY(!dialog->IsReading());
    // Waits until the request has reached the server, so OK is clicked mid-download.
    QTRY_COMPARE(server.Requests(), QStringList{"GET http://icons.example.test/slow.png"});
    EXPECT_TRUE(ShowsDefaultPicture(Row("Slow")));
    auto* icons = dialog->findChild<EngineIconQueue*>();
    ASSERT_TRUE(icons);

    QTest::mouseClick(Ok(), Qt::LeftButton);
    // OK closes the dialog even while a download is pending.
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(StoredIcons(), (QMap<QString, QString>{{"Slow", DefaultEngineIconBlob()}}));
    // The download stopped with the dialog.
    EXPECT_FALSE(icons->IsFetching(0));
}

}  // namespace
}  // namespace kv
