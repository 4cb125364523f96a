#pragma once

#include <QString>
#include <QTemporaryDir>

#include <functional>

struct sqlite3;

namespace kv {

class SqliteStatement;

// A browser's SQLite file read from a private copy: the browser may hold the file locked while
// it runs, and nothing here may change it.
class BrowserDatabase {
public:
    explicit BrowserDatabase(const QString& path);
    ~BrowserDatabase();
    BrowserDatabase(const BrowserDatabase&) = delete;
    BrowserDatabase& operator=(const BrowserDatabase&) = delete;

    // Runs `sql` and hands each row to `take`. Returns why the rows cannot be read, in words
    // for the user; empty when all were read.
    QString ReadRows(const QString& sql, const std::function<void(const SqliteStatement&)>& take);

private:
    QTemporaryDir copyDir_;
    sqlite3* db_ = nullptr;
    QString problem_;
};

}  // namespace kv
