/*
 * Opens a browser's SQLite file read-only from a copy in a temporary folder, taking its
 * write-ahead log along when there is one, and runs queries against that copy. The constructor
 * records in openError_ why opening failed. ReadRows reports that error before touching the
 * database, and turns SQLite's failure codes into text for the user.
 */
#include "exchange/browser_database.h"

#include "exchange/exchange_log.h"
#include "store/sqlite_statement.h"

#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

namespace kv {

BrowserDatabase::BrowserDatabase(const QString& path) {
    const QString copy = copyDir_.filePath(QStringLiteral("copy.sqlite"));
    // copyDir_ is constructed before the body runs, so its validity can be checked here; the copy
    // goes away with the folder.
    if (!copyDir_.isValid() || !QFile::copy(path, copy)) {
        qCWarning(lcExchange) << "Cannot copy" << path << "to" << copy;
        openError_ = QStringLiteral("The file %1 cannot be read.").arg(QFileInfo(path).fileName());
        return;
    }
    // A running Firefox keeps recent changes in the write-ahead log beside the file.
    QFile::copy(path + QStringLiteral("-wal"), copy + QStringLiteral("-wal"));
    const int rc =
        sqlite3_open_v2(QFile::encodeName(copy).constData(), &db_, SQLITE_OPEN_READONLY, nullptr);
    if (rc != SQLITE_OK) {
        qCWarning(lcExchange) << "Cannot open the copy of" << path << ":" << sqlite3_errstr(rc);
        openError_ = QStringLiteral("The file %1 is not a database Korvalen can read.")
                         .arg(QFileInfo(path).fileName());
    }
}

BrowserDatabase::~BrowserDatabase() {
    // sqlite3_close accepts a null handle, as when the copy failed.
    sqlite3_close(db_);
}

bool BrowserDatabase::ReadRows(const QString& sql,
                               const std::function<void(const SqliteStatement&)>& take,
                               QString* error) {
    if (!openError_.isEmpty()) {
        if (error) *error = openError_;
        return false;
    }
    // A statement that does not prepare leaves rc at SQLITE_ERROR, so it is reported like a failed
    // step.
    SqliteStatement query(db_, sql);
    int rc = SQLITE_ERROR;
    if (query.IsValid()) {
        while ((rc = query.Step()) == SQLITE_ROW) take(query);
    }
    // Only reaching SQLITE_DONE counts as success; rows already handed to take stay handed.
    if (rc == SQLITE_DONE) return true;
    const int code = sqlite3_errcode(db_);
    qCWarning(lcExchange) << "Cannot read a browser's database:" << sqlite3_errmsg(db_);
    if (!error) return false;
    // A file that is not a database, or is corrupt, gets its own message. Any other failure, such
    // as a missing table, is reported as the table being absent.
    if (code == SQLITE_NOTADB || code == SQLITE_CORRUPT)
        *error = QStringLiteral("The file is not a database Korvalen can read.");
    else
        *error = QStringLiteral(
                     "The file does not hold the table of search engines Korvalen reads (%1).")
                     .arg(QString::fromUtf8(sqlite3_errmsg(db_)));
    return false;
}

}  // namespace kv
