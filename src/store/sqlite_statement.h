#pragma once

#include <QString>
#include <QVariant>

#include <sqlite3.h>

namespace kv {

// A prepared statement that finalises itself. Values are only ever bound, never pasted.
class SqliteStatement {
public:
    SqliteStatement(sqlite3* db, const QString& sql);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    bool IsValid() const { return stmt_ != nullptr; }
    void Bind(int index, const QVariant& value);
    // SQLITE_ROW, SQLITE_DONE or an error code.
    int Step();
    // Makes the statement ready to run again with new values.
    void Reset();
    QVariant Column(int index) const;
    qint64 ColumnInt64(int index) const;

private:
    sqlite3_stmt* stmt_ = nullptr;
};

QString QuoteIdentifier(const QString& name);

}  // namespace kv
