/*
 * Writing a search catalogue to a JSON backup and restoring it into another store must reproduce
 * the Definitions rows, and a refused restore must leave the target exactly as it was. SetUp makes
 * a source and a target store under the temporary home and gives the target two rows of its own. A
 * refused restore must keep those two rows, and a successful one must replace them. Rows are read
 * straight from the store file through SQLite, so column types must match as well as values. The
 * POST-page test walks shared page cases and expects each refused one to name the search by
 * position and name.
 */
#include "exchange/engine_backup.h"

#include "exchange/foreign_engine.h"
#include "store/engine_store.h"
#include "store/icon_conversions.h"
#include "support/post_pages.h"
#include "support/temp_home.h"

#include <QFile>
#include <QImage>

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

using kv::EngineFields;

// Every column of every Definitions row but the ID, with its SQLite type, in table order.
QStringList DefinitionsRows(const QString& storePath) {
    // EXPECT rather than ASSERT is used here because gtest's ASSERT macros only work in functions
    // that return void.
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open_v2(QFile::encodeName(storePath).constData(), &db, SQLITE_OPEN_READONLY,
                              nullptr),
              SQLITE_OK);
    sqlite3_stmt* rows = nullptr;
    // The ID is left out because restored rows get new IDs in the target. Ordering by ID keeps the
    // list in insertion order.
    EXPECT_EQ(sqlite3_prepare_v2(db,
                                 R"(SELECT "Name","Data","DataX","Data1","Data2","PostMethod",)"
                                 R"("Order","Icon" FROM "Definitions" ORDER BY "ID")",
                                 -1, &rows, nullptr),
              SQLITE_OK);
    QStringList read;
    while (sqlite3_step(rows) == SQLITE_ROW) {
        QString row;
        // Each cell becomes "type:text|" with the SQLite type code. For example, an INTEGER Order
        // of 7 gives "1:7|" and a NULL gives "5:|". Because the type is included, a NULL and an
        // empty text compare as different.
        for (int column = 0; column < sqlite3_column_count(rows); ++column) {
            row +=
                QString::number(sqlite3_column_type(rows, column)) + ':' +
                QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(rows, column)),
                                  sqlite3_column_bytes(rows, column)) +
                '|';
        }
        read.append(row);
    }
    // The statement is finalized before closing because sqlite3_close refuses to close while a
    // prepared statement is still open.
    sqlite3_finalize(rows);
    sqlite3_close(db);
    return read;
}

// This gives a solid 16x16 picture in the store's blob form, so an engine gets a non-empty Icon
// column.
QString IconBlobOf(Qt::GlobalColor color) {
    QImage picture(16, 16, QImage::Format_RGB32);
    picture.fill(color);
    return kv::PictureToBlob(picture);
}

class EngineBackupTest : public testing::Test {
protected:
    // The target's two identical rows are what a refused restore must keep. After the first test's
    // successful restore they are gone, since the target then equals the source.
    void SetUp() override {
        const QString root = kvtest::TempHome::Current().Root();
        backupPath = root + "/searches.json";
        ASSERT_TRUE(source.CreateStore(root + "/old/Data.kvd"));
        ASSERT_TRUE(source.OpenStore(root + "/old/Data.kvd"));
        ASSERT_TRUE(target.CreateStore(root + "/new/Data.kvd"));
        ASSERT_TRUE(target.OpenStore(root + "/new/Data.kvd"));
        EngineFields kept;
        kept.name = "Already here";
        kept.data1 = "https://here.example/?q=1";
        // Add is taken as failing when it returns 0.
        ASSERT_NE(target.Catalogue().Add(kept, 1), 0);
        ASSERT_NE(target.Catalogue().Add(kept, 2), 0);
    }

    QString backupPath;
    kv::EngineStore source;
    kv::EngineStore target;
};

TEST_F(EngineBackupTest, RestoringIntoAFreshHomeGivesTheSameRows) {
    kv::EngineCatalogue& catalogue = source.Catalogue();
    // The cases cover a GET engine with an icon, and a POST engine whose name has quotes, a
    // newline, markup characters and Cyrillic, with params and a charset.
    EngineFields get = kv::ToEngineFields(
        {.name = "Wiki", .address = "https://wiki.example/?q={searchTerms}"}, IconBlobOf(Qt::red));
    EngineFields post = kv::ToEngineFields({.name = "Поиск \"POST\"\n<&>",
                                            .address = "https://shop.example/find",
                                            .post = true,
                                            .params = {{"q", "{searchTerms}"}, {"n", "10"}},
                                            .charset = "windows-1251"},
                                           {});
    EngineFields odd;  // only a name: empty texts stay empty texts
    odd.name = "😀 odd";
    ASSERT_NE(catalogue.Add(post, 7), 0);
    // Orders are a negative, a duplicate 7 and the largest 32-bit int. The backup must keep each
    // value exactly.
    ASSERT_NE(catalogue.Add(get, -3), 0);
    ASSERT_NE(catalogue.Add(odd, 7), 0);
    ASSERT_NE(catalogue.Add(get, 2147483647), 0);

    QString error;
    ASSERT_TRUE(kv::WriteEngineBackupFile(catalogue, backupPath, &error)) << error.toStdString();
    ASSERT_TRUE(kv::RestoreEngineBackupFile(target.Catalogue(), backupPath, &error))
        << error.toStdString();

    // The backup lists by Order, so compare the rows as sets of rows.
    QStringList before = DefinitionsRows(source.Path());
    QStringList after = DefinitionsRows(target.Path());
    // Four rows shows the source holds just what was added. Sorting both lists makes the
    // comparison independent of row order.
    ASSERT_EQ(before.size(), 4);
    before.sort();
    after.sort();
    EXPECT_EQ(after, before);
}

TEST_F(EngineBackupTest, DamagedOrForeignFilesChangeNothingAndSayWhy) {
    EngineFields get;
    get.name = "Wiki";
    // Three rows at orders 1 to 3 put a valid search on each side of the second one, which the
    // cases damage.
    for (const int order : {1, 2, 3}) ASSERT_NE(source.Catalogue().Add(get, order), 0);
    ASSERT_TRUE(kv::WriteEngineBackupFile(source.Catalogue(), backupPath, nullptr));
    QFile file(backupPath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray good = file.readAll();
    file.close();
    // Changes the middle one of the three searches, so that a row follows the damaged one.
    // Each search's fields are written in name order, "data1" first.
    const auto withSecond = [&good](const QByteArray& from, const QByteArray& to) {
        // second is where the second search's "data1" begins and third where the next search's
        // begins. Fields are in name order, so "icon", "name" and "order" of the second search all
        // lie in between.
        const qsizetype second = good.indexOf("\"data1\"", good.indexOf("\"data1\"") + 1);
        const qsizetype third = good.indexOf("\"data1\"", second + 1);
        const qsizetype at = good.indexOf(from, second);
        // If `from` were not found inside that span, the case would damage another search and test
        // the wrong message.
        EXPECT_TRUE(second > 0 && at > second && at < third) << from.toStdString();
        // Each case replaces on a copy, so `good` stays whole for the next case.
        return QByteArray(good).replace(at, from.size(), to);
    };
    const struct {
        const char* what;
        QByteArray document;
        QString errorStart;
    } cases[] = {
        {"not JSON", "PK\x03\x04 a zip file", "The file is damaged or not a backup"},
        {"truncated", good.left(good.size() / 2), "The file is damaged or not a backup"},
        {"foreign JSON", R"({"engines": []})", "The file is not a Korvalen backup"},
        {"newer version", QByteArray(good).replace("\"version\": 1", "\"version\": 2"),
         "The backup has format version 2"},
        {"no engines", QByteArray(good).replace("\"engines\"", "\"other\""),
         "The backup holds no list of searches."},
        {"a field missing", withSecond("\"icon\"", "\"iconx\""),
         "Search 2 of the backup is damaged."},
        {"a fractional order", withSecond("\"order\": 2", "\"order\": 2.5"),
         "Search 2 of the backup is damaged."},
        {"an order out of range", withSecond("\"order\": 2", "\"order\": 2147483648"),
         "Search 2 of the backup is damaged."},
        // Read whole, then refused by the store on its second row: neither the first nor the
        // third may stay, and the searches there were are kept.
        {"a name the store refuses",
         withSecond("\"name\": \"Wiki\"", "\"name\": \"" + QByteArray(300, 'n') + "\""),
         "The store refused the backup"},
    };
    // One snapshot serves every case, so a case that left rows behind also fails every later case.
    const QStringList rowsBefore = DefinitionsRows(target.Path());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Truncate is needed because a shorter case must not keep the tail of a longer earlier
        // one.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.document);
        file.close();
        QString error;
        EXPECT_FALSE(kv::RestoreEngineBackupFile(target.Catalogue(), backupPath, &error));
        EXPECT_TRUE(error.startsWith(c.errorStart)) << error.toStdString();
        EXPECT_EQ(DefinitionsRows(target.Path()), rowsBefore);
    }
    QString error;
    // A path that does not exist gets its own message, apart from a file that exists but is
    // damaged.
    EXPECT_FALSE(kv::RestoreEngineBackupFile(target.Catalogue(), backupPath + ".missing", &error));
    EXPECT_TRUE(error.startsWith("The file cannot be read")) << error.toStdString();
}

// A backup is outside input: the browser would be handed its POST pages as they are.
TEST_F(EngineBackupTest, APostPageWithAFormThatLeavesTheWebIsNotRestored) {
    // The POST row sits at order 2 between two GET rows, which is why refusals name "Search 2".
    EngineFields get;
    get.name = "Wiki";
    get.data1 = "https://wiki.example/?q=1";
    EngineFields post;
    post.name = "Shop";
    post.postMethod = true;
    ASSERT_NE(source.Catalogue().Add(get, 1), 0);
    const int postId = source.Catalogue().Add(post, 2);
    ASSERT_NE(postId, 0);
    ASSERT_NE(source.Catalogue().Add(get, 3), 0);
    // Each case puts its page into the same source row with Update and rewrites the backup, so the
    // source always holds three rows.
    for (const kvtest::PostPageCase& c : kvtest::PostPageCases()) {
        SCOPED_TRACE(c.what);
        // The snapshot is taken per case because an accepted case replaces the target's rows with
        // the source's.
        const QStringList rowsBefore = DefinitionsRows(target.Path());
        post.data1 = c.page;
        ASSERT_TRUE(source.Catalogue().Update(postId, post));
        ASSERT_TRUE(kv::WriteEngineBackupFile(source.Catalogue(), backupPath, nullptr));
        QString error;
        const bool restored = kv::RestoreEngineBackupFile(target.Catalogue(), backupPath, &error);
        if (!c.refused) {
            EXPECT_TRUE(restored) << error.toStdString();
            EXPECT_EQ(DefinitionsRows(target.Path()), DefinitionsRows(source.Path()));
            continue;
        }
        EXPECT_FALSE(restored);
        // A refused case must give this exact text with the case's own reason appended after the
        // colon.
        EXPECT_EQ(error,
                  "Search 2 of the backup, \"Shop\", sends its form to an address that is not a "
                  "web address (http or https): " +
                      *c.refused);
        EXPECT_EQ(DefinitionsRows(target.Path()), rowsBefore);
    }
}

}  // namespace
