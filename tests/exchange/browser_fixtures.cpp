/*
 * Writes the browser files the import tests read into the test's temporary home: profiles.ini with
 * Firefox profile folders, a compressed search.json.mozlz4 of engines, a places.sqlite of keyword
 * bookmarks and a Chromium-family Web Data database of site searches. File writers create parent
 * folders first. The database writers build a list of SQL statements with the tables created
 * before the inserts, then run the list in order through one connection. Failures are reported
 * through gtest assertions, so these helpers must run inside a test.
 */
#include "exchange/browser_fixtures.h"

#include "exchange/mozlz4.h"
#include "support/temp_home.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace kvtest {
namespace {

// ASSERT_EQ returns only from this function, so after a failed statement WriteDatabase goes on
// with the next one; the failure prints SQLite's message.
void Exec(sqlite3* db, const QString& sql) {
    char* error = nullptr;
    ASSERT_EQ(sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &error), SQLITE_OK)
        << error;
}

// Makes an SQL string literal by doubling each single quote, so it's becomes 'it''s'. The copy is
// needed because replace works in place and text is const.
QString Quoted(const QString& text) {
    return QLatin1Char('\'') + QString(text).replace("'", "''") + QLatin1Char('\'');
}

void WriteDatabase(const QString& path, const QStringList& statements) {
    QDir().mkpath(QFileInfo(path).path());
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    for (const QString& sql : statements) Exec(db, sql);
    sqlite3_close(db);
}

}  // namespace

// Truncate makes a rewrite of the same path replace the whole old content. The damaged-file test
// relies on this when it rewrites one file with cases of different lengths.
void WriteBytes(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Appends a section to root/profiles.ini. The General header is written only when the file is new,
// so several profiles can share one root.
QString AddFirefoxProfile(const QString& root, const QString& folder, const QString& name) {
    const QString rootPath = TempHome::Current().Root() + "/" + root;
    QFile ini(rootPath + "/profiles.ini");
    QDir().mkpath(rootPath + "/" + folder);
    const bool fresh = !ini.exists();
    EXPECT_TRUE(ini.open(QIODevice::Append));
    if (fresh) ini.write("[General]\nStartWithLastProfile=1\nVersion=2\n\n");
    // The counter is shared by every call in the program, so section numbers keep rising across
    // roots and tests. They are unique, but they do not start at 0 for each root.
    static int counter = 0;
    ini.write(QStringLiteral("[Profile%1]\nName=%2\nIsRelative=1\nPath=%3\n\n")
                  .arg(counter++)
                  .arg(name, folder)
                  .toUtf8());
    return rootPath + "/" + folder;
}

void WriteFirefoxSearchSettings(const QString& profile, const QJsonArray& engines) {
    const QJsonObject settings{{"version", 10}, {"engines", engines}, {"metaData", QJsonObject{}}};
    WriteBytes(profile + "/search.json.mozlz4",
               kv::PackMozLz4(QJsonDocument(settings).toJson(QJsonDocument::Compact)));
}

// Fills a size-by-size square with blue, saves it as PNG into memory through a QBuffer, then
// base64-encodes the bytes.
QString PngDataUrl(int size) {
    QImage picture(size, size, QImage::Format_ARGB32);
    picture.fill(Qt::blue);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return "data:image/png;base64," + QString::fromLatin1(png.toBase64());
}

// A GET engine with parameters and icons in the current form, a POST engine with the older icon
// address, a built-in engine whose address Firefox does not store, and one with a Firefox-only
// parameter.
QJsonArray FirefoxEngines() {
    // The icon map holds a web icon at 32 and embedded data at 16, and the suggestion URL comes
    // ahead of the search one. The import test expects the held 16 icon and the find address with
    // q and ch appended, the blank sent as %20.
    const QJsonObject get{
        {"id", "a1"},
        {"_name", "Wiki"},
        {"_isAppProvided", false},
        {"_metaData", QJsonObject{{"alias", "w"}}},
        {"_iconMapObj",
         QJsonObject{{"32", "https://wiki.example/big.png"}, {"16", PngDataUrl(16)}}},
        {"_urls",
         QJsonArray{QJsonObject{{"template", "https://wiki.example/suggest?q={searchTerms}"},
                                {"type", "application/x-suggestions+json"}},
                    QJsonObject{{"template", "https://wiki.example/find"},
                                {"params",
                                 QJsonArray{QJsonObject{{"name", "q"}, {"value", "{searchTerms}"}},
                                            QJsonObject{{"name", "ch"}, {"value", "a b"}}}},
                                {"rels", QJsonArray{}}}}}};
    // The aliases Sh and shop overlap the metadata alias, one only by case and one exactly. The
    // channel parameter's searchbar purpose keeps it out of the posted form.
    const QJsonObject post{
        {"_name", "Shop"},
        {"queryCharset", "windows-1251"},
        // Keywords an add-on gave the engine, one of them the user's as well.
        {"_metaData", QJsonObject{{"alias", "shop"}}},
        {"_definedAliases", QJsonArray{"Sh", "shop"}},
        {"_iconURL", PngDataUrl(16)},
        {"_urls",
         QJsonArray{QJsonObject{
             {"template", "https://shop.example/search"},
             {"method", "POST"},
             {"type", "text/html"},
             {"params",
              QJsonArray{
                  QJsonObject{{"name", "query"}, {"value", "{searchTerms}"}},
                  QJsonObject{{"name", "channel"}, {"value", "fs"}, {"purpose", "searchbar"}}}}}}}};
    const QJsonObject builtIn{{"_name", "Built In"}, {"_isAppProvided", true}};
    const QJsonObject mozOnly{
        {"_name", "Locale"},
        {"_urls", QJsonArray{QJsonObject{
                      {"template", "https://l.example/?q={searchTerms}&l={moz:locale}"}}}}};
    return {get, post, builtIn, mozOnly};
}

// Each bookmark gets three rows: a moz_places row numbered from 1, a moz_bookmarks row of type 1
// under parent 3 that points at it through fk, and a moz_keywords row that points at it through
// place_id. With fewer than 100 bookmarks the ids stay clear of the visited page's 100.
void WritePlaces(const QString& path, const QList<KeywordBookmark>& bookmarks) {
    QStringList sql{
        "CREATE TABLE moz_places (id INTEGER PRIMARY KEY, url LONGVARCHAR, title LONGVARCHAR, "
        "rev_host LONGVARCHAR, visit_count INTEGER DEFAULT 0, hidden INTEGER DEFAULT 0 NOT NULL, "
        "typed INTEGER DEFAULT 0 NOT NULL, frecency INTEGER DEFAULT -1 NOT NULL, "
        "last_visit_date INTEGER, guid TEXT, foreign_count INTEGER DEFAULT 0 NOT NULL, "
        "url_hash INTEGER DEFAULT 0 NOT NULL, description TEXT, preview_image_url TEXT, "
        "origin_id INTEGER)",
        "CREATE TABLE moz_keywords (id INTEGER PRIMARY KEY AUTOINCREMENT, keyword TEXT UNIQUE, "
        "place_id INTEGER, post_data TEXT)",
        "CREATE TABLE moz_bookmarks (id INTEGER PRIMARY KEY, type INTEGER, fk INTEGER DEFAULT "
        "NULL, parent INTEGER, position INTEGER, title LONGVARCHAR, keyword_id INTEGER, "
        "folder_type TEXT, dateAdded INTEGER, lastModified INTEGER, guid TEXT, syncStatus "
        "INTEGER NOT NULL DEFAULT 0, syncChangeCounter INTEGER NOT NULL DEFAULT 1)",
        // A page that is only visited, not a keyword bookmark.
        "INSERT INTO moz_places (id, url, title) VALUES (100, 'https://visited.example/', 'V')"};
    int id = 1;
    for (const KeywordBookmark& bookmark : bookmarks) {
        // Each chained arg fills the lowest remaining %N. A null postData, as {} gives, becomes
        // SQL NULL; an empty but non-null one would store ''.
        sql << QString("INSERT INTO moz_places (id, url, title) VALUES (%1, %2, 'Page title')")
                   .arg(id)
                   .arg(Quoted(bookmark.url))
            << QString("INSERT INTO moz_bookmarks (type, fk, parent, title) VALUES (1, %1, 3, %2)")
                   .arg(id)
                   .arg(Quoted(bookmark.title))
            << QString(
                   "INSERT INTO moz_keywords (keyword, place_id, post_data) VALUES (%1, %2, %3)")
                   .arg(Quoted(bookmark.keyword))
                   .arg(id)
                   .arg(bookmark.postData.isNull() ? "NULL" : Quoted(bookmark.postData));
        ++id;
    }
    WriteDatabase(path, sql);
}

// Only six keywords columns are filled; the rest take their defaults or NULL. The meta table is
// created but left empty.
void WriteWebData(const QString& path, const QList<SiteSearch>& searches) {
    QStringList sql{
        "CREATE TABLE meta(key LONGVARCHAR NOT NULL UNIQUE PRIMARY KEY, value LONGVARCHAR)",
        "CREATE TABLE keywords (id INTEGER PRIMARY KEY,short_name VARCHAR NOT NULL,keyword "
        "VARCHAR NOT NULL,favicon_url VARCHAR NOT NULL,url VARCHAR NOT NULL,"
        "safe_for_autoreplace INTEGER,originating_url VARCHAR,date_created INTEGER DEFAULT 0,"
        "usage_count INTEGER DEFAULT 0,input_encodings VARCHAR,suggest_url VARCHAR,"
        "prepopulate_id INTEGER DEFAULT 0,created_by_policy INTEGER DEFAULT 0,last_modified "
        "INTEGER DEFAULT 0,sync_guid VARCHAR,alternate_urls VARCHAR,image_url VARCHAR,"
        "search_url_post_params VARCHAR,suggest_url_post_params VARCHAR,image_url_post_params "
        "VARCHAR,new_tab_url VARCHAR,last_visited INTEGER DEFAULT 0,created_from_play_api "
        "INTEGER DEFAULT 0,is_active INTEGER DEFAULT 0,starter_pack_id INTEGER DEFAULT 0)"};
    // The six-string arg fills %1 to %6 in one pass, so a percent sign inside a value, such as %s,
    // is left as it is.
    for (const SiteSearch& search : searches) {
        sql << QString(
                   "INSERT INTO keywords (short_name, keyword, favicon_url, url, "
                   "input_encodings, search_url_post_params) VALUES (%1, %2, %3, %4, %5, %6)")
                   .arg(Quoted(search.name), Quoted(search.keyword), Quoted(search.faviconUrl),
                        Quoted(search.url), Quoted(search.inputEncodings),
                        Quoted(search.postParams));
    }
    WriteDatabase(path, sql);
}

}  // namespace kvtest
