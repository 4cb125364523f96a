/*
 * Wraps one sqlite3_stmt: the constructor prepares the UTF-8 SQL and leaves stmt_ null on failure,
 * so IsValid is the check callers make before Bind and Step, and the destructor finalises it. Bind
 * and Column translate between QVariant and SQLite's storage classes, while QuoteIdentifier builds
 * the table and field names that are pasted into the SQL text.
 */
#include "store/sqlite_statement.h"

namespace kv {

SqliteStatement::SqliteStatement(sqlite3* db, const QString& sql) {
    const QByteArray utf8 = sql.toUtf8();
    if (sqlite3_prepare_v2(db, utf8.constData(), static_cast<int>(utf8.size()), &stmt_, nullptr) !=
        SQLITE_OK) {
        // sqlite3_prepare_v2 leaves stmt_ null on error, and finalising null does nothing, so this
        // only keeps the pointer clear.
        sqlite3_finalize(stmt_);
        stmt_ = nullptr;
    }
}

SqliteStatement::~SqliteStatement() {
    sqlite3_finalize(stmt_);
}

void SqliteStatement::Bind(int index, const QVariant& value) {
    if (value.isNull()) {
        sqlite3_bind_null(stmt_, index);
    } else if (value.typeId() == QMetaType::Bool) {
        sqlite3_bind_int(stmt_, index, value.toBool() ? 1 : 0);
    } else if (value.typeId() == QMetaType::Int || value.typeId() == QMetaType::LongLong) {
        sqlite3_bind_int64(stmt_, index, value.toLongLong());
    } else {
        const QByteArray utf8 = value.toString().toUtf8();
        // SQLITE_TRANSIENT makes SQLite copy the text, as utf8 is destroyed when Bind returns.
        sqlite3_bind_text(stmt_, index, utf8.constData(), static_cast<int>(utf8.size()),
                          SQLITE_TRANSIENT);
    }
}

int SqliteStatement::Step() {
    return sqlite3_step(stmt_);
}

void SqliteStatement::Reset() {
    sqlite3_reset(stmt_);
}

QVariant SqliteStatement::Column(int index) const {
    switch (sqlite3_column_type(stmt_, index)) {
        case SQLITE_NULL:
            return {};
        case SQLITE_INTEGER:
            return QVariant::fromValue<qint64>(sqlite3_column_int64(stmt_, index));
        // REAL and BLOB columns come here as well and are read through sqlite3_column_text.
        default: {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, index));
            return QString::fromUtf8(text, sqlite3_column_bytes(stmt_, index));
        }
    }
}

qint64 SqliteStatement::ColumnInt64(int index) const {
    return sqlite3_column_int64(stmt_, index);
}

QString QuoteIdentifier(const QString& name) {
    QString quoted = name;
    // Embedded quotes are doubled, so a"b becomes "a""b".
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

}  // namespace kv
