/*
 * Drives the import dialog the way the engines window opens it. The store already holds one
 * engine, and browser data is written into the temporary home: a Firefox profile with search
 * settings and a damaged places.sqlite, plus a Chromium Web Data file. SetUp builds the store and
 * settings, writes these fixtures, creates frmEngines, triggers its import action and waits for
 * the dialog to finish reading. It then swaps in a warning callback that collects texts. Tests
 * tick rows, add OpenSearch files through a replaced file chooser and click OK. They then check
 * the tree's notes and states, the manager list, the catalogue's orders, icons and keywords, and
 * the model's insertions.
 */
#include "ui/manager/import_searches_dialog.h"

#include "exchange/browser_fixtures.h"
#include "exchange/foreign_engine.h"
#include "settings/settings_record.h"
#include "settings/settings_store.h"
#include "store/engine_keywords.h"
#include "store/engine_lists.h"
#include "store/engine_store.h"
#include "store/icon_conversions.h"
#include "support/engine_rows.h"
#include "support/opensearch_file.h"
#include "support/temp_home.h"
#include "ui/manager/engine_tree_list.h"
#include "ui/manager/frm_engines.h"
#include "ui/widgets/default_engine_picture.h"

#include <QAction>
#include <QHeaderView>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <memory>

namespace kv {
namespace {

class ImportDialogTest : public testing::Test {
protected:
    void SetUp() override {
        const QString path = kvtest::TempHome::Current().StorePath();
        ASSERT_TRUE(store.CreateStore(path));
        ASSERT_TRUE(store.OpenStore(path));
        // Built after the store is open, because it takes the store and the record.
        settingsStore = std::make_unique<SettingsStore>(
            store, record, kvtest::TempHome::Current().ConfigHome() + "/Korvalen.conf");

        // The Firefox engine "Wiki" is already stored, under another name.
        const QJsonArray firefox = kvtest::FirefoxEngines();
        const QString profile =
            kvtest::AddFirefoxProfile(".mozilla/firefox", "a.default-release", "default-release");
        kvtest::WriteFirefoxSearchSettings(profile, firefox);
        // Bytes that are not a SQLite database: the keyword bookmarks group then shows the read
        // error as its only child.
        kvtest::WriteBytes(profile + "/places.sqlite", "damaged");
        ForeignEngine wiki{.name = "My wiki",
                           .address = "https://wiki.example/find?q={searchTerms}&ch=a%20b"};
        existing = kvtest::AddEngineRow(store.Definitions(),
                                        {wiki.name, 3, ToEngineFields(wiki, {}).data1, false, {}});
        // Site's keyword "sh" clashes with Shop's, and Lens uses placeholders the dialog refuses,
        // so both get notes.
        kvtest::WriteWebData(
            kvtest::TempHome::Current().ConfigHome() + "/chromium/Default/Web Data",
            // Its shortcut is also the Firefox engine Shop's keyword.
            {{"Site", "https://site.example/?q={searchTerms}", "UTF-8", "", "", "sh"},
             {"Lens", "{google:baseURL}search?q={searchTerms}&{google:imageURL}", "", ""}});

        // Connected before the window exists, so every insertion is recorded as "first-last", for
        // example "1-3".
        QObject::connect(&lists, &QAbstractItemModel::rowsInserted,
                         [this](const QModelIndex&, int first, int last) {
                             insertions << QStringLiteral("%1-%2").arg(first).arg(last);
                         });
        window = std::make_unique<frmEngines>(store, lists, record, *settingsStore);
        window->ReloadEngines();
        // The import action opens the dialog as a child of the window, which is why findChild
        // finds it.
        window->findChild<QAction*>("mnuFileImport")->trigger();
        dialog = window->findChild<ImportSearchesDialog*>();
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
        // Waits for the background reading, so every test starts with all sources listed.
        QTRY_VERIFY(!dialog->IsReading());
        // Replaced only after reading has finished, so warnings raised by OK are collected rather
        // than shown.
        dialog->SetWarning([this](const QString& text) { warnings << text; });
    }

    QTreeWidgetItem* Group(const QString& title) const {
        for (int i = 0; i < dialog->Tree()->topLevelItemCount(); ++i)
            if (dialog->Tree()->topLevelItem(i)->text(0) == title)
                return dialog->Tree()->topLevelItem(i);
        // Records a failure and gives nullptr. Tests that go straight on to ->child rely on the
        // group being there.
        ADD_FAILURE() << "no group " << title.toStdString();
        return nullptr;
    }

    QStringList ManagerNames() const {
        QStringList names;
        // Names in the order of the window list's keys, which is the order the manager shows.
        for (const QString& key : window->List().ItemKeys()) names << window->List().ItemText(key);
        return names;
    }

    void ClickOk() { QTest::mouseClick(dialog->findChild<QPushButton*>("cmdOK"), Qt::LeftButton); }

    EngineStore store;
    SettingsRecord record;
    std::unique_ptr<SettingsStore> settingsStore;
    EngineLists lists{store};
    // The rows the engine model announced as inserted, which both lists show.
    QStringList insertions;
    std::unique_ptr<frmEngines> window;
    QPointer<ImportSearchesDialog> dialog;
    int existing = 0;
    QStringList warnings;
};

TEST_F(ImportDialogTest, ListsEachSourceWithWhatCanBeImportedAndWhy) {
    QTreeWidgetItem* firefox = Group("Firefox default-release: search engines");
    ASSERT_TRUE(firefox);
    // Wiki and Shop can be imported; the last two are refused.
    ASSERT_EQ(firefox->childCount(), 4);
    QTreeWidgetItem* wiki = firefox->child(0);
    EXPECT_EQ(wiki->text(0), "Wiki");
    // Already stored, so it starts unticked, yet stays checkable so the user can import it again.
    EXPECT_EQ(wiki->checkState(0), Qt::Unchecked);  // already stored
    EXPECT_TRUE(wiki->flags() & Qt::ItemIsUserCheckable);
    EXPECT_FALSE(wiki->icon(0).isNull());
    QTreeWidgetItem* shop = firefox->child(1);
    EXPECT_EQ(shop->checkState(0), Qt::Checked);
    // Column 1 holds the address and column 2 the note.
    EXPECT_EQ(shop->text(1), "https://shop.example/search");
    for (QTreeWidgetItem* refused : {firefox->child(2), firefox->child(3)}) {
        // Refused rows are disabled and carry a note saying why.
        EXPECT_FALSE(refused->flags() & Qt::ItemIsEnabled) << refused->text(0).toStdString();
        EXPECT_NE(refused->text(2), "");
    }

    QTreeWidgetItem* keywords = Group("Firefox default-release: keyword bookmarks");
    ASSERT_TRUE(keywords);
    ASSERT_EQ(keywords->childCount(), 1);
    EXPECT_TRUE(keywords->child(0)->text(0).contains("not a database"));

    QTreeWidgetItem* chromium = Group("Chromium Default: site searches");
    ASSERT_TRUE(chromium);
    ASSERT_EQ(chromium->childCount(), 2);
    // Site stays ticked even though its keyword is taken; the note says it will come without it.
    EXPECT_EQ(chromium->child(0)->checkState(0), Qt::Checked);
    EXPECT_EQ(chromium->child(0)->text(2),
              "Another search has the keyword \"sh\"; this one comes without it.");
    EXPECT_TRUE(chromium->child(1)->text(2).contains("{google:imageURL}"));
}

TEST_F(ImportDialogTest, OkAddsTheTickedEnginesAtTheEndOfBothLists) {
    // Ticks Wiki as well, so three engines are added after "My wiki".
    Group("Firefox default-release: search engines")->child(0)->setCheckState(0, Qt::Checked);
    ClickOk();
    EXPECT_TRUE(warnings.isEmpty());
    EXPECT_TRUE(dialog.isNull() || !dialog->isVisible());

    const QStringList expected{"My wiki", "Wiki", "Shop", "Site"};
    EXPECT_EQ(ManagerNames(), expected);
    // The new rows 1 to 3 arrive in a single rowsInserted, not one per engine.
    EXPECT_EQ(insertions, QStringList{"1-3"}) << "one insertion for the whole import";
    const std::vector<ListedEngine> stored = store.Catalogue().EnginesByOrder();
    ASSERT_EQ(stored.size(), 4u);
    // New engines take consecutive orders after the stored one: Wiki 4, Shop 5, Site 6.
    EXPECT_EQ(stored[1].order, 4);
    EXPECT_EQ(stored[3].order, 6);
    const auto shop = store.Catalogue().Engine(stored[2].id);
    ASSERT_TRUE(shop);
    EXPECT_TRUE(shop->fields.postMethod);
    // Shop's own icon is stored at 16x16.
    EXPECT_EQ(BlobToPicture(shop->fields.icon).size(), QSize(16, 16));
    // No icon of its own: the picture a captured engine without one gets.
    const auto site = store.Catalogue().Engine(stored[3].id);
    ASSERT_TRUE(site);
    EXPECT_EQ(site->fields.icon, DefaultEngineIconBlob());

    // Each keeps its keywords, but a keyword picks one search only: the first ticked keeps it.
    const auto wiki = store.Catalogue().Engine(stored[1].id);
    ASSERT_TRUE(wiki);
    EXPECT_EQ(EngineKeywords(wiki->fields.data2), QStringList{"w"});
    // Shop is ticked ahead of Site, so it keeps "sh" and Site gets no keywords.
    EXPECT_EQ(EngineKeywords(shop->fields.data2), (QStringList{"shop", "sh"}));
    EXPECT_EQ(EngineKeywords(site->fields.data2), QStringList{});
}

TEST_F(ImportDialogTest, AKeywordGoesToTheSearchTickedWithItWhenTheOtherIsNot) {
    // With Shop unticked and Wiki left unticked, Site is the only import and nothing takes "sh"
    // from it.
    Group("Firefox default-release: search engines")->child(1)->setCheckState(0, Qt::Unchecked);
    ClickOk();
    EXPECT_EQ(ManagerNames(), (QStringList{"My wiki", "Site"}));
    const std::vector<ListedEngine> stored = store.Catalogue().EnginesByOrder();
    ASSERT_EQ(stored.size(), 2u);
    const auto site = store.Catalogue().Engine(stored[1].id);
    ASSERT_TRUE(site);
    EXPECT_EQ(EngineKeywords(site->fields.data2), QStringList{"sh"});
}

TEST_F(ImportDialogTest, ARefusedWriteStoresNoneAndKeepsTheDialogOpen) {
    sqlite3* db = nullptr;
    ASSERT_EQ(
        sqlite3_open(QFile::encodeName(kvtest::TempHome::Current().StorePath()).constData(), &db),
        SQLITE_OK);
    // The trigger aborts only the insert of Site. Shop's insert would succeed on its own, so this
    // shows the import is all or nothing.
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE TRIGGER refuse BEFORE INSERT ON Definitions WHEN "
                           "NEW.Name='Site' BEGIN SELECT RAISE(ABORT,'disk full'); END",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    // Closed before the import, so only the store's own connection is open while OK writes.
    sqlite3_close(db);

    ClickOk();
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings[0].contains("none of them was stored")) << warnings[0].toStdString();
    EXPECT_TRUE(dialog->isVisible());
    // Only the engine stored in SetUp remains, and no rows were announced to the model.
    EXPECT_EQ(store.Catalogue().Count(), 1);
    EXPECT_EQ(ManagerNames(), QStringList{"My wiki"});
    EXPECT_TRUE(insertions.isEmpty());
}

TEST_F(ImportDialogTest, AddFilesListsManyDescriptionsInOneGroupAndWhyOnesCannot) {
    const QString folder = kvtest::TempHome::Current().Root();
    kvtest::WriteBytes(
        folder + "/good.xml",
        kvtest::OpenSearchFile("Described", "https://described.example/?q={searchTerms}").toUtf8());
    kvtest::WriteBytes(folder + "/bad.xml", "<OpenSearchDescription><ShortName>");
    // The first click gets both paths; the second gets an empty list, as a cancelled chooser
    // would. takeFirst uses them up in turn.
    QList<QStringList> chosen{{folder + "/good.xml", folder + "/bad.xml"}, {}};
    dialog->SetFileChooser([&chosen] { return chosen.takeFirst(); });
    QPushButton* addFile = dialog->findChild<QPushButton*>("cmdAddFile");
    for (int i = 0; i < 2; ++i) QTest::mouseClick(addFile, Qt::LeftButton);

    // The group title counts the files chosen in one go.
    QTreeWidgetItem* files = Group("2 OpenSearch files");
    ASSERT_TRUE(files);
    ASSERT_EQ(files->childCount(), 2);
    EXPECT_EQ(files->child(0)->text(0), "Described");
    EXPECT_EQ(files->child(0)->checkState(0), Qt::Checked);
    // A file that cannot be read is listed under its file name, cannot be ticked and carries a
    // note.
    EXPECT_EQ(files->child(1)->text(0), "bad.xml");
    EXPECT_FALSE(files->child(1)->flags() & Qt::ItemIsUserCheckable);
    EXPECT_NE(files->child(1)->text(2), "");
    // The cancelled choice added nothing.
    EXPECT_EQ(dialog->Tree()->topLevelItemCount(), 4);

    ClickOk();
    // Described is added after the browser engines; Wiki stays unticked.
    EXPECT_EQ(ManagerNames(), (QStringList{"My wiki", "Shop", "Site", "Described"}));
}

// Stored: "My wiki" (wiki.example/find in UTF-8). Offered: the same request under another name,
// the same address in another charset, a new engine with a stored name, two new engines of one
// name.
TEST_F(ImportDialogTest, DuplicatesAreTheSameRequestAndTakenNamesAreMarkedOrRenamed) {
    const QString folder = kvtest::TempHome::Current().Root();
    const QString wiki = "https://wiki.example/find?q={searchTerms}&ch=a%20b";
    const QList<std::pair<QString, QString>> files{
        {"same.xml", kvtest::OpenSearchFile("Wiki again", wiki)},
        {"charset.xml", kvtest::OpenSearchFile("Wiki 1251", wiki, "windows-1251")},
        {"taken.xml", kvtest::OpenSearchFile("my WIKI", "https://other.example/?q={searchTerms}")},
        {"twin.xml", kvtest::OpenSearchFile("Twin", "https://twin.example/a?q={searchTerms}")},
        {"twin2.xml", kvtest::OpenSearchFile("Twin", "https://twin.example/b?q={searchTerms}")},
    };
    QStringList paths;
    for (const auto& [name, xml] : files) {
        kvtest::WriteBytes(folder + "/" + name, xml.toUtf8());
        paths << folder + "/" + name;
    }
    dialog->SetFileChooser([&paths] { return paths; });
    QTest::mouseClick(dialog->findChild<QPushButton*>("cmdAddFile"), Qt::LeftButton);
    QTreeWidgetItem* group = Group("5 OpenSearch files");
    ASSERT_TRUE(group);
    ASSERT_EQ(group->childCount(), 5);
    QTreeWidgetItem* same = group->child(0);
    QTreeWidgetItem* charset = group->child(1);
    QTreeWidgetItem* taken = group->child(2);
    QTreeWidgetItem* twin = group->child(3);
    QTreeWidgetItem* twin2 = group->child(4);
    EXPECT_EQ(same->checkState(0), Qt::Unchecked);
    EXPECT_EQ(same->text(2), "You already have this search.");
    // The same address under another charset counts as another request.
    EXPECT_EQ(charset->checkState(0), Qt::Checked) << "another charset is another search";
    EXPECT_EQ(charset->text(2), "");
    EXPECT_EQ(twin->checkState(0), Qt::Checked);
    for (QTreeWidgetItem* marked : {taken, twin2}) {
        EXPECT_EQ(marked->checkState(0), Qt::Unchecked);
        // "my WIKI" differs from "My wiki" only in case and still counts as taken; the second
        // "Twin" clashes with the first.
        EXPECT_TRUE(marked->text(2).startsWith("Another search has this name."))
            << marked->text(2).toStdString();
        // Name clashes are coloured differently from duplicate requests.
        EXPECT_NE(marked->foreground(0).color(), same->foreground(0).color());
    }
    EXPECT_TRUE(taken->text(2).contains("\"my WIKI (2)\"")) << taken->text(2).toStdString();

    // Ticking gives a free name; unticking the own name back.
    taken->setCheckState(0, Qt::Checked);
    EXPECT_EQ(taken->text(0), "my WIKI (2)");
    twin2->setCheckState(0, Qt::Checked);
    EXPECT_EQ(twin2->text(0), "Twin (2)");
    twin2->setCheckState(0, Qt::Unchecked);
    EXPECT_EQ(twin2->text(0), "Twin");
    // Ticked again, so OK stores both twins.
    twin2->setCheckState(0, Qt::Checked);

    ClickOk();
    EXPECT_EQ(ManagerNames(), (QStringList{"My wiki", "Shop", "Site", "Wiki 1251", "my WIKI (2)",
                                           "Twin", "Twin (2)"}));
}

TEST_F(ImportDialogTest, NotesAreReadWholeInTheListAtTheDialogsSize) {
    QTreeWidget* tree = dialog->Tree();
    const QHeaderView* header = tree->header();
    // The notes column is on screen, not behind a scroll bar.
    EXPECT_LE(header->sectionPosition(2) + header->sectionSize(2), tree->viewport()->width());
    // The focus frame margin plus one is allowed on each side of the cell's text.
    const int margin = tree->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, tree) + 1;
    int notes = 0;
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        const QString note = (*it)->text(2);
        if (note.isEmpty()) continue;
        ++notes;
        // Scrolls first, so visualItemRect gives the row's place on screen.
        tree->scrollToItem(*it);
        const QRect cell(header->sectionViewportPosition(2), tree->visualItemRect(*it).top(),
                         header->sectionSize(2), tree->visualItemRect(*it).height());
        // A very tall rectangle lets the note wrap freely at the cell's width; the height it needs
        // must then fit in the row, so rows have to grow for wrapped notes.
        const QRect need = QFontMetrics(tree->font())
                               .boundingRect(QRect(0, 0, cell.width() - 2 * margin, 1 << 20),
                                             Qt::TextWordWrap, note);
        EXPECT_LE(need.width(), cell.width() - 2 * margin) << note.toStdString();
        EXPECT_LE(need.height(), cell.height()) << note.toStdString();
    }
    // Wiki's, the two refused Firefox engines', Site's keyword and Lens's.
    EXPECT_EQ(notes, 5);
}

// Without a window: once files are added, the no-browser line is replaced rather than kept beside
// the new group.
TEST(ImportDialogNoBrowserTest, TheNoBrowserLineGoesWhenFilesAreAdded) {
    EngineStore store;
    const QString path = kvtest::TempHome::Current().StorePath();
    ASSERT_TRUE(store.CreateStore(path));
    ASSERT_TRUE(store.OpenStore(path));
    EngineLists lists{store};
    ImportSearchesDialog dialog(store, lists, [](const ImportSourceSink&) {});
    QTRY_VERIFY(!dialog.IsReading());
    ASSERT_EQ(dialog.Tree()->topLevelItemCount(), 1);
    EXPECT_EQ(dialog.Tree()->topLevelItem(0)->text(0), "No browser with searches was found.");

    const QString file = kvtest::TempHome::Current().Root() + "/one.xml";
    kvtest::WriteBytes(
        file, kvtest::OpenSearchFile("One", "https://one.example/?q={searchTerms}").toUtf8());
    dialog.SetFileChooser([file] { return QStringList{file}; });
    dialog.AddFiles();
    ASSERT_EQ(dialog.Tree()->topLevelItemCount(), 1);
    // A single file's group is titled with its file name instead of a count.
    EXPECT_EQ(dialog.Tree()->topLevelItem(0)->text(0), "OpenSearch file one.xml");
}

}  // namespace
}  // namespace kv
