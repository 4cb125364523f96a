#include "ui/manager/import_searches_dialog.h"

#include "exchange/browser_fixtures.h"
#include "exchange/foreign_engine.h"
#include "settings/settings_record.h"
#include "settings/settings_store.h"
#include "store/engine_lists.h"
#include "store/engine_store.h"
#include "store/icon_conversions.h"
#include "support/engine_rows.h"
#include "support/temp_home.h"
#include "ui/manager/engine_tree_list.h"
#include "ui/manager/frm_engines.h"
#include "ui/widgets/default_engine_picture.h"

#include <QAction>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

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
        settingsStore = std::make_unique<SettingsStore>(
            store, record, kvtest::TempHome::Current().ConfigHome() + "/Korvalen.conf");

        // The Firefox engine "Wiki" is already stored, under another name.
        const QJsonArray firefox = kvtest::FirefoxEngines();
        const QString profile =
            kvtest::AddFirefoxProfile(".mozilla/firefox", "a.default-release", "default-release");
        kvtest::WriteFirefoxSearchSettings(profile, firefox);
        kvtest::WriteBytes(profile + "/places.sqlite", "damaged");
        ForeignEngine wiki{.name = "My wiki",
                           .address = "https://wiki.example/find?q={searchTerms}&ch=a%20b"};
        existing = kvtest::AddEngineRow(store.Definitions(),
                                        {wiki.name, 3, ToEngineFields(wiki, {}).data1, false, {}});
        kvtest::WriteWebData(
            kvtest::TempHome::Current().ConfigHome() + "/chromium/Default/Web Data",
            {{"Site", "https://site.example/?q={searchTerms}", "UTF-8", ""},
             {"Lens", "{google:baseURL}search?q={searchTerms}&{google:imageURL}", "", ""}});

        QObject::connect(&lists, &QAbstractItemModel::rowsInserted,
                         [this](const QModelIndex&, int first, int last) {
                             insertions << QStringLiteral("%1-%2").arg(first).arg(last);
                         });
        window = std::make_unique<frmEngines>(store, lists, record, *settingsStore);
        window->ReloadEngines();
        window->findChild<QAction*>("mnuFileImport")->trigger();
        dialog = window->findChild<ImportSearchesDialog*>();
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
        QTRY_VERIFY(!dialog->IsReading());
        dialog->SetWarning([this](const QString& text) { warnings << text; });
    }

    QTreeWidgetItem* Group(const QString& title) const {
        for (int i = 0; i < dialog->Tree()->topLevelItemCount(); ++i)
            if (dialog->Tree()->topLevelItem(i)->text(0) == title)
                return dialog->Tree()->topLevelItem(i);
        ADD_FAILURE() << "no group " << title.toStdString();
        return nullptr;
    }

    QStringList ManagerNames() const {
        QStringList names;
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
    ASSERT_EQ(firefox->childCount(), 4);
    QTreeWidgetItem* wiki = firefox->child(0);
    EXPECT_EQ(wiki->text(0), "Wiki");
    EXPECT_EQ(wiki->checkState(0), Qt::Unchecked);  // already stored
    EXPECT_TRUE(wiki->flags() & Qt::ItemIsUserCheckable);
    EXPECT_FALSE(wiki->icon(0).isNull());
    QTreeWidgetItem* shop = firefox->child(1);
    EXPECT_EQ(shop->checkState(0), Qt::Checked);
    EXPECT_EQ(shop->text(1), "https://shop.example/search");
    for (QTreeWidgetItem* refused : {firefox->child(2), firefox->child(3)}) {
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
    EXPECT_EQ(chromium->child(0)->checkState(0), Qt::Checked);
    EXPECT_TRUE(chromium->child(1)->text(2).contains("{google:imageURL}"));
}

TEST_F(ImportDialogTest, OkAddsTheTickedEnginesAtTheEndOfBothLists) {
    Group("Firefox default-release: search engines")->child(0)->setCheckState(0, Qt::Checked);
    ClickOk();
    EXPECT_TRUE(warnings.isEmpty());
    EXPECT_TRUE(dialog.isNull() || !dialog->isVisible());

    const QStringList expected{"My wiki", "Wiki", "Shop", "Site"};
    EXPECT_EQ(ManagerNames(), expected);
    EXPECT_EQ(insertions, QStringList{"1-3"}) << "one insertion for the whole import";
    const std::vector<ListedEngine> stored = store.Catalogue().EnginesByOrder();
    ASSERT_EQ(stored.size(), 4u);
    EXPECT_EQ(stored[1].order, 4);
    EXPECT_EQ(stored[3].order, 6);
    const auto shop = store.Catalogue().Engine(stored[2].id);
    ASSERT_TRUE(shop);
    EXPECT_TRUE(shop->fields.postMethod);
    EXPECT_EQ(BlobToPicture(shop->fields.icon).size(), QSize(16, 16));
    // No icon of its own: the picture a captured engine without one gets.
    const auto site = store.Catalogue().Engine(stored[3].id);
    ASSERT_TRUE(site);
    EXPECT_EQ(site->fields.icon, DefaultEngineIconBlob());
}

TEST_F(ImportDialogTest, ARefusedWriteStoresNoneAndKeepsTheDialogOpen) {
    sqlite3* db = nullptr;
    ASSERT_EQ(
        sqlite3_open(QFile::encodeName(kvtest::TempHome::Current().StorePath()).constData(), &db),
        SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE TRIGGER refuse BEFORE INSERT ON Definitions WHEN "
                           "NEW.Name='Site' BEGIN SELECT RAISE(ABORT,'disk full'); END",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);

    ClickOk();
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings[0].contains("none of them was stored")) << warnings[0].toStdString();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(store.Catalogue().Count(), 1);
    EXPECT_EQ(ManagerNames(), QStringList{"My wiki"});
    EXPECT_TRUE(insertions.isEmpty());
}

TEST_F(ImportDialogTest, AddFileListsAnOpenSearchDescriptionOrWhyItCannot) {
    const QString folder = kvtest::TempHome::Current().Root();
    kvtest::WriteBytes(folder + "/good.xml",
                       R"(<?xml version="1.0"?>
<OpenSearchDescription>
  <ShortName>Described</ShortName>
  <Url type="text/html" template="https://described.example/?q={searchTerms}"/>
</OpenSearchDescription>)");
    kvtest::WriteBytes(folder + "/bad.xml", "<OpenSearchDescription><ShortName>");
    QStringList chosen{folder + "/good.xml", folder + "/bad.xml", ""};
    dialog->SetFileChooser([&chosen] { return chosen.takeFirst(); });
    QPushButton* addFile = dialog->findChild<QPushButton*>("cmdAddFile");
    for (int i = 0; i < 3; ++i) QTest::mouseClick(addFile, Qt::LeftButton);

    QTreeWidgetItem* good = Group("OpenSearch file good.xml");
    ASSERT_TRUE(good);
    ASSERT_EQ(good->childCount(), 1);
    EXPECT_EQ(good->child(0)->text(0), "Described");
    EXPECT_EQ(good->child(0)->checkState(0), Qt::Checked);
    QTreeWidgetItem* bad = Group("OpenSearch file bad.xml");
    ASSERT_TRUE(bad);
    ASSERT_EQ(bad->childCount(), 1);
    EXPECT_FALSE(bad->child(0)->flags() & Qt::ItemIsUserCheckable);
    EXPECT_NE(bad->child(0)->text(0), "");
    EXPECT_EQ(dialog->Tree()->topLevelItemCount(), 5);

    ClickOk();
    EXPECT_EQ(ManagerNames(), (QStringList{"My wiki", "Shop", "Site", "Described"}));
}

}  // namespace
}  // namespace kv
