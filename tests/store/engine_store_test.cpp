/*
 * Tests EngineStore and its Definitions recordset against real SQLite files through the StoreTest
 * fixture, which supplies `path`, `store` and the collected `messages`. The schema is read through
 * a separate read-only sqlite3 connection, so it is checked as stored, not as the store reports
 * it. Other tests check recordset cursor rules (FindFirst criteria, AddNew, Edit and Update), the
 * round trip of settings text, and the single error message for files that are damaged, missing or
 * cannot be created. The last tests check compaction, including a failure that must leave the file
 * byte for byte as it was.
 */
#include "store_fixture.h"

#include <QDir>
#include <QFileInfo>

#include <functional>

#include <sqlite3.h>

namespace kvtest {
namespace {

using kv::StoreMessage;

// Field name, declared type and NOT NULL flag of every column, read with a second connection.
QStringList Columns(const QString& file, const char* table) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, QByteArray("PRAGMA table_info(\"") + table + "\")", -1, &stmt, nullptr);
    QStringList columns;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        columns << QStringLiteral("%1 %2%3").arg(
            reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1)),
            reinterpret_cast<const char*>(sqlite3_column_text(stmt, 2)),
            sqlite3_column_int(stmt, 3) ? " NOT NULL" : "");
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return columns;
}

// Walks from the first row to EOF and collects IDs in the recordset's order; this moves the
// cursor.
QList<int> Ids(kv::Recordset& definitions) {
    QList<int> ids;
    for (definitions.MoveFirst(); !definitions.IsEOF(); definitions.MoveNext()) {
        ids << definitions.Value("ID").toInt();
    }
    return ids;
}

// A new store has the listed columns in this order, one settings row whose text is "[General]", no
// engines, and a MaxOrder of 0.
TEST_F(StoreTest, NewStoreHasBothTablesAndOneSettingsRow) {
    CreateAndOpen();
    EXPECT_EQ(
        Columns(path, "Definitions"),
        QStringList({"ID INTEGER NOT NULL", "Name TEXT", "Data TEXT", "DataX TEXT", "Data1 TEXT",
                     "Data2 TEXT", "PostMethod INTEGER NOT NULL", "Order INTEGER", "Icon TEXT"}));
    EXPECT_EQ(Columns(path, "Settings"), QStringList({"Version TEXT", "INI TEXT", "Data TEXT"}));
    EXPECT_EQ(store.ReadSettingsText(), "[General]");
    EXPECT_EQ(store.CountEngines(), 0);
    EXPECT_EQ(store.MaxOrder(), 0);
    EXPECT_TRUE(messages.empty());
}

// A file that is not a database is replaced by CreateStore instead of blocking it.
TEST_F(StoreTest, CreateStoreReplacesAnExistingFile) {
    ASSERT_TRUE(kv::EnsureFileFolder(path));
    ASSERT_TRUE(kv::WriteTextFile(path, "old content that is not a database"));
    CreateAndOpen();
    EXPECT_EQ(store.CountEngines(), 0);
}

// A path wrapped in double quotes opens the same file, so the one engine added before closing is
// found.
TEST_F(StoreTest, QuotedPathOpensTheSameFile) {
    CreateAndOpen();
    AddEngine("A", 1);
    store.CloseStore();
    ASSERT_TRUE(store.OpenStore('"' + path + '"'));
    EXPECT_EQ(store.CountEngines(), 1);
}

// Values keep their types across a reopen: Order is an int, PostMethod a bool that defaults to
// false, and the non-ASCII name is unchanged. An unset field and an unknown field name both give a
// null QVariant.
TEST_F(StoreTest, FieldValuesComeBackWithTheirTypes) {
    CreateAndOpen();
    const int id = AddEngine("Name with é", 7, "iconblob");
    store.CloseStore();
    ASSERT_TRUE(store.OpenStore(path));
    kv::Recordset& definitions = store.Definitions();
    ASSERT_TRUE(definitions.FindFirst(QStringLiteral("ID=%1").arg(id)));
    EXPECT_EQ(definitions.Value("Name"), QVariant(QStringLiteral("Name with é")));
    EXPECT_EQ(definitions.Value("Order"), QVariant(7));
    EXPECT_EQ(definitions.Value("PostMethod"), QVariant(false));
    EXPECT_EQ(definitions.Value("Icon"), QVariant(QStringLiteral("iconblob")));
    EXPECT_TRUE(definitions.Value("Data").isNull());
    EXPECT_TRUE(definitions.Value("NoSuchField").isNull());
}

// After the row with Order 2 is deleted, searching for Order 2 finds nothing and sets NoMatch,
// while the rows before and after it are still found.
TEST_F(StoreTest, CountAndMaxOrderFollowAddsAndRemovals) {
    CreateAndOpen();
    AddEngine("A", 1);
    const int second = AddEngine("B", 2);
    AddEngine("C", 3);
    EXPECT_EQ(store.CountEngines(), 3);
    EXPECT_EQ(store.MaxOrder(), 3);

    kv::Recordset& definitions = store.Definitions();
    ASSERT_TRUE(definitions.FindFirst(QStringLiteral("ID=%1").arg(second)));
    ASSERT_TRUE(definitions.Delete());
    EXPECT_EQ(store.CountEngines(), 2);
    ASSERT_TRUE(definitions.FindFirst("Order=1"));
    EXPECT_FALSE(definitions.FindFirst("Order=2"));
    EXPECT_TRUE(definitions.NoMatch());
    ASSERT_TRUE(definitions.FindFirst("Order=3"));
    EXPECT_EQ(definitions.Value("Name").toString(), "C");
}

// Criteria are one comparison on Order or ID, or two joined by AND, in either order. Field names
// match case-insensitively and may be bracketed, and the first matching row in recordset order is
// returned. "Order<5" finds 1, and "ID=4" finds the fourth added row, named 9. Anything else
// matches nothing and leaves all four rows in place.
TEST_F(StoreTest, FindFirstUnderstandsTheNeighbourCriteria) {
    CreateAndOpen();
    for (int order : {1, 2, 5, 9}) AddEngine(QString::number(order), order);
    const struct {
        const char* criteria;
        const char* found;  // nullptr: no match
    } cases[] = {
        {"Order=5", "5"},
        {"Order<5", "1"},
        {"Order>2", "5"},
        {"Order>2 AND Order<5", nullptr},
        {"Order>1 AND Order<9", "2"},
        {"Order<9 AND Order>2", "5"},
        {"order = 9", "9"},
        {"[Order]=2", "2"},
        {"ID=4", "9"},
        {"ID=99", nullptr},
        {"Order=1; DROP TABLE Definitions", nullptr},
        {"Name='x'", nullptr},
        {"Order=", nullptr},
        {"", nullptr},
    };
    kv::Recordset& definitions = store.Definitions();
    for (const auto& c : cases) {
        const bool found = definitions.FindFirst(QString::fromUtf8(c.criteria));
        EXPECT_EQ(found, c.found != nullptr) << c.criteria;
        EXPECT_EQ(definitions.NoMatch(), c.found == nullptr) << c.criteria;
        if (found && c.found) {
            EXPECT_EQ(definitions.Value("Name").toString(), c.found) << c.criteria;
        }
    }
    EXPECT_EQ(store.CountEngines(), 4);
}

// Deleting the highest ID and compacting does not free that ID: the next engine gets last + 1, and
// the IDs read back skip the deleted one.
TEST_F(StoreTest, NewRowsKnowTheirIdBeforeUpdateAndIdsAreNeverReused) {
    CreateAndOpen();
    AddEngine("A", 1);
    const int last = AddEngine("B", 2);
    kv::Recordset& definitions = store.Definitions();
    ASSERT_TRUE(definitions.FindFirst(QStringLiteral("ID=%1").arg(last)));
    ASSERT_TRUE(definitions.Delete());
    store.CloseStore();
    ASSERT_TRUE(kv::EngineStore::CompactStore(path));
    ASSERT_TRUE(store.OpenStore(path));
    EXPECT_EQ(AddEngine("C", 2), last + 1);
    EXPECT_EQ(Ids(store.Definitions()), QList<int>({1, last + 1}));
}

// The limit counts characters, not bytes: 255 copies of a letter that takes two bytes in UTF-8
// (510 bytes) are accepted, while 256 fail. The failure sets LastError, and CancelUpdate drops the
// pending row, leaving one engine.
TEST_F(StoreTest, TextFieldsHoldAtMost255Characters) {
    CreateAndOpen();
    kv::Recordset& definitions = store.Definitions();
    ASSERT_TRUE(definitions.AddNew());
    ASSERT_TRUE(definitions.SetValue("Name", QString(255, QChar(u'ж'))));
    ASSERT_TRUE(definitions.SetValue("Order", 1));
    ASSERT_TRUE(definitions.Update());

    ASSERT_TRUE(definitions.AddNew());
    ASSERT_TRUE(definitions.SetValue("Name", QString(256, 'x')));
    ASSERT_TRUE(definitions.SetValue("Order", 2));
    EXPECT_FALSE(definitions.Update());
    EXPECT_TRUE(definitions.LastError().IsSet());
    definitions.CancelUpdate();
    EXPECT_EQ(store.CountEngines(), 1);
}

// Edit followed by a single SetValue rewrites only Name; the Icon stored earlier survives the
// reopen.
TEST_F(StoreTest, EditChangesOnlyTheAssignedFields) {
    CreateAndOpen();
    const int id = AddEngine("A", 4, "icon");
    kv::Recordset& definitions = store.Definitions();
    ASSERT_TRUE(definitions.FindFirst(QStringLiteral("ID=%1").arg(id)));
    ASSERT_TRUE(definitions.Edit());
    ASSERT_TRUE(definitions.SetValue("Name", "Renamed"));
    ASSERT_TRUE(definitions.Update());
    store.CloseStore();
    ASSERT_TRUE(store.OpenStore(path));
    ASSERT_TRUE(store.Definitions().FindFirst("Order=4"));
    EXPECT_EQ(store.Definitions().Value("Name").toString(), "Renamed");
    EXPECT_EQ(store.Definitions().Value("Icon").toString(), "icon");
}

// Update writes to the row Edit began on, even after the cursor moves to another row or past the
// last one. The checks then confirm that no other row took the edited icon text.
TEST_F(StoreTest, UpdateWritesTheRowEditBeganOnWhereverTheCursorMoved) {
    CreateAndOpen();
    AddEngine("A", 1);
    AddEngine("B", 2);
    AddEngine("C", 3);
    const struct {
        const char* edited;
        std::function<void(kv::Recordset&)> move;
    } cases[] = {
        {"A", [](kv::Recordset& d) { d.MoveNext(); }},
        {"B", [](kv::Recordset& d) { d.FindFirst("Order=3"); }},
        {"C", [](kv::Recordset& d) { d.MoveNext(); }},  // past the last row
    };
    kv::Recordset& definitions = store.Definitions();
    for (const auto& c : cases) {
        // Fresh IDs run 1, 2, 3 for A, B, C, so a name's letter offset from 'A' plus 1 gives its
        // ID.
        ASSERT_TRUE(definitions.FindFirst(QStringLiteral("ID=%1").arg(c.edited[0] - 'A' + 1)));
        ASSERT_TRUE(definitions.Edit());
        c.move(definitions);
        ASSERT_TRUE(definitions.SetValue("Icon", QStringLiteral("edited %1").arg(c.edited)));
        ASSERT_TRUE(definitions.Update()) << c.edited;

        for (const char* name : {"A", "B", "C"}) {
            ASSERT_TRUE(definitions.FindFirst(QStringLiteral("ID=%1").arg(name[0] - 'A' + 1)));
            EXPECT_EQ(definitions.Value("Name").toString(), name);
            const QString icon = definitions.Value("Icon").toString();
            if (qstrcmp(name, c.edited) == 0) {
                EXPECT_EQ(icon, QStringLiteral("edited %1").arg(name));
            } else {
                EXPECT_FALSE(icon.endsWith(c.edited)) << name << " took the edit of " << c.edited;
            }
        }
    }
}

// The row is deleted through the catalogue between Edit and Update, so Update fails with an error
// and does not bring the row back.
TEST_F(StoreTest, UpdateOfAnEditedRowThatWasRemovedFails) {
    CreateAndOpen();
    const int id = AddEngine("A", 1);
    kv::Recordset& definitions = store.Definitions();
    ASSERT_TRUE(definitions.FindFirst(QStringLiteral("ID=%1").arg(id)));
    ASSERT_TRUE(definitions.Edit());
    ASSERT_TRUE(store.Catalogue().Remove(id));
    ASSERT_TRUE(definitions.SetValue("Name", "Renamed"));
    EXPECT_FALSE(definitions.Update());
    EXPECT_TRUE(definitions.LastError().IsSet());
    EXPECT_EQ(store.CountEngines(), 0);
}

// Settings text, CRLF line breaks included, reads back exactly as written after a reopen.
TEST_F(StoreTest, SettingsTextIsWrittenAndReadBack) {
    CreateAndOpen();
    ASSERT_TRUE(store.WriteSettingsText("[Positions]\r\nfrmSearchLeft=-300\r\n"));
    store.CloseStore();
    ASSERT_TRUE(store.OpenStore(path));
    EXPECT_EQ(store.ReadSettingsText(), "[Positions]\r\nfrmSearchLeft=-300\r\n");
}

// Each kind of damage must make OpenStore fail with exactly one OpenFailed message carrying the
// fixed title and text prefix. The file's bytes must stay unchanged, and no -wal file may be left
// beside it.
TEST_F(StoreTest, FilesThatAreNotStoresAreReportedAndLeftUntouched) {
    struct Damage {
        const char* what;
        const char* sql;  // applied to a fresh store; nullptr writes plain text instead
    };
    for (const Damage& damage :
         {Damage{"text file", nullptr}, Damage{"no Definitions table", "DROP TABLE Definitions"},
          Damage{"no Settings table", "DROP TABLE Settings"},
          Damage{"missing column", "ALTER TABLE Definitions DROP COLUMN Icon"}}) {
        // Messages are cleared per case so each case's count of one is checked on its own.
        messages.clear();
        if (damage.sql == nullptr) {
            ASSERT_TRUE(kv::EnsureFileFolder(path));
            ASSERT_TRUE(kv::WriteTextFile(path, "This is not a database.\n"));
        } else {
            ASSERT_TRUE(store.CreateStore(path));
            // The damage is done through a separate connection after CreateStore, without the
            // store opening the file.
            sqlite3* db = nullptr;
            sqlite3_open(QFile::encodeName(path).constData(), &db);
            ASSERT_EQ(sqlite3_exec(db, damage.sql, nullptr, nullptr, nullptr), SQLITE_OK);
            sqlite3_close(db);
        }
        const QByteArray before = FileBytes(path);
        EXPECT_FALSE(store.OpenStore(path)) << damage.what;
        EXPECT_FALSE(store.IsOpen());
        ASSERT_EQ(messages.size(), 1u) << damage.what;
        EXPECT_EQ(messages[0].kind, StoreMessage::Kind::OpenFailed);
        EXPECT_EQ(messages[0].title, "Korvalen");
        EXPECT_TRUE(
            messages[0].text.startsWith("An error has occured while opening a database!\n\n"
                                        "Err. code: "))
            << messages[0].text.toStdString();
        EXPECT_TRUE(messages[0].text.contains("\nErr. Descr: "));
        EXPECT_EQ(FileBytes(path), before) << damage.what;
        EXPECT_FALSE(QFileInfo::exists(path + "-wal")) << damage.what;
    }
}

// Opening a missing path fails with one message and does not create the file.
TEST_F(StoreTest, MissingFileFailsToOpenWithoutCreatingIt) {
    EXPECT_FALSE(store.OpenStore(path));
    EXPECT_FALSE(QFileInfo::exists(path));
    ASSERT_EQ(messages.size(), 1u);
}

TEST_F(StoreTest, UnwritableDataFolderGivesTheCreationMessage) {
    // A file where the data folder should be: no user, root included, can create the store.
    const QString blocker = TempHome::Current().Root() + "/blocked";
    ASSERT_TRUE(kv::WriteTextFile(blocker, "x"));
    EXPECT_FALSE(store.CreateStore(blocker + "/Korvalen/Data.kvd"));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].kind, StoreMessage::Kind::CreateFailed);
    EXPECT_EQ(messages[0].title, "Korvalen error");
    EXPECT_TRUE(messages[0].text.startsWith("An error has occured while creating a database!\n\n"));
}

// 200 rows with 2000-character icons are written and the first 190 deleted, leaving free pages for
// compaction to drop. Rows 191–200 remain, so the count is 10 and MaxOrder is still 200.
TEST_F(StoreTest, CompactionKeepsTheContentAndShrinksTheFile) {
    CreateAndOpen();
    for (int i = 1; i <= 200; ++i) AddEngine(QString::number(i), i, QString(2000, 'x'));
    kv::Recordset& definitions = store.Definitions();
    for (int i = 1; i <= 190; ++i) {
        ASSERT_TRUE(definitions.FindFirst(QStringLiteral("Order=%1").arg(i)));
        ASSERT_TRUE(definitions.Delete());
    }
    store.CloseStore();
    const qint64 before = QFileInfo(path).size();
    ASSERT_TRUE(kv::EngineStore::CompactStore(path));
    EXPECT_LT(QFileInfo(path).size(), before);
    // Nothing but the store is left behind in its folder.
    EXPECT_EQ(QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files),
              QStringList({"Data.kvd"}));
    ASSERT_TRUE(store.OpenStore(path));
    EXPECT_EQ(store.CountEngines(), 10);
    EXPECT_EQ(store.MaxOrder(), 200);
}

TEST_F(StoreTest, FailedCompactionLeavesTheStoreAsItWas) {
    CreateAndOpen();
    for (int i = 1; i <= 50; ++i) AddEngine(QString::number(i), i, QString(4000, 'y'));
    store.CloseStore();
    const QByteArray before = FileBytes(path);

    // A full disk: no file may grow past 4 KiB while compacting.
    bool compacted = true;
    {
        // The size limit holds only inside this block, so reopening and counting afterwards work
        // normally.
        const FileSizeLimit fullDisk(4096);
        compacted = kv::EngineStore::CompactStore(path);
    }

    EXPECT_FALSE(compacted);
    // A failed compaction leaves the original bytes and no extra files beside the store, and all
    // 50 engines can still be read.
    EXPECT_EQ(FileBytes(path), before);
    EXPECT_EQ(QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files),
              QStringList({"Data.kvd"}));
    ASSERT_TRUE(store.OpenStore(path));
    EXPECT_EQ(store.CountEngines(), 50);
}

// Compacting a path with no file returns false and does not create one.
TEST_F(StoreTest, CompactingAMissingStoreDoesNothing) {
    EXPECT_FALSE(kv::EngineStore::CompactStore(path));
    EXPECT_FALSE(QFileInfo::exists(path));
}

}  // namespace
}  // namespace kvtest
