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

    // Runs `sql` and hands each row to `take`. False, with why the rows cannot be read in words
    // for the user in *error, when not all were read.
    [[nodiscard]] bool ReadRows(const QString& sql,
                                const std::function<void(const SqliteStatement&)>& take,
                                QString* error);

private:
    QTemporaryDir copyDir_;
    sqlite3* db_ = nullptr;
    // Why the copy cannot be read; empty when it opened.
    QString openError_;
};

}  // namespace kv
