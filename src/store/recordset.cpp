/*
 * Implements Recordset over a full in-memory copy of one table: Requery reads every row ordered by
 * rowid, Normalise brings each value to its field's kind, and MakeRow adds an int64 for each Long
 * or Boolean field for FindFirst to compare. Edits collect in buffer_ and changed_ between AddNew
 * or Edit and Update; InsertBuffer and UpdateBuffer run a bound statement and patch rows_ only
 * after SQLite reports success. Each change to rows_ calls RowsChanged to drop the per-field
 * equality indexes, and MarkStale makes the next Refresh read the table again. Failures set error_
 * and return false; AddNew, Update and Delete also report through Wrote to the write listener.
 */
#include "store/recordset.h"

#include "store/criteria.h"
#include "store/sqlite_statement.h"

#include <QStringList>

namespace kv {
namespace {

QStringList FieldNames(const TableSchema& table) {
    QStringList names;
    for (const FieldSchema& field : table.fields) names << field.name;
    return names;
}

QString QuotedFieldList(const TableSchema& table) {
    QStringList quoted;
    for (const FieldSchema& field : table.fields) quoted << QuoteIdentifier(field.name);
    return quoted.join(QLatin1Char(','));
}

// Brings a stored or assigned value to the type its field reads back as.
QVariant Normalise(const FieldSchema& field, const QVariant& value) {
    // Null stays null, so a field never written reads back as an invalid QVariant rather than 0 or
    // an empty string.
    if (value.isNull()) return {};
    switch (field.kind) {
        case FieldSchema::Kind::Long:
            return static_cast<int>(value.toLongLong());
        case FieldSchema::Kind::Boolean:
            // Either test sets the flag: a stored integer 2 gives true through toLongLong, and a
            // text such as "true" has toLongLong 0 but toBool true.
            return value.toLongLong() != 0 || value.toBool();
        default:
            return value.toString();
    }
}

QString EditedRowGone() {
    return QStringLiteral("The record being edited no longer exists.");
}

}  // namespace

Recordset::Recordset(sqlite3* db, const TableSchema& table)
    : db_(db), table_(table), fieldNames_(FieldNames(table)) {}

bool Recordset::Fail(int code, const QString& description) {
    error_ = {code, description};
    return false;
}

bool Recordset::FailFromDb() {
    return Fail(sqlite3_extended_errcode(db_), QString::fromUtf8(sqlite3_errmsg(db_)));
}

bool Recordset::Wrote(bool written) {
    // The listener receives an unset StoreError on success and otherwise a copy of error_, so a
    // failure must be recorded in error_ before this is called.
    if (writeListener_) writeListener_(written ? StoreError{} : error_);
    return written;
}

Recordset::Row Recordset::MakeRow(qint64 rowid, std::vector<QVariant> values) const {
    Row row{rowid, std::move(values), {}};
    // One slot per field; text fields and nulls stay empty, so a search comparison on them never
    // holds.
    row.numbers.resize(table_.fields.size());
    for (size_t i = 0; i < table_.fields.size(); ++i) {
        const auto kind = table_.fields[i].kind;
        if ((kind == FieldSchema::Kind::Long || kind == FieldSchema::Kind::Boolean) &&
            !row.values[i].isNull()) {
            row.numbers[i] = row.values[i].toLongLong();
        }
    }
    return row;
}

bool Recordset::Requery() {
    error_ = {};
    // rowid is read as column 0, so field i is column i + 1; ORDER BY rowid gives the order that
    // MoveNext walks.
    SqliteStatement select(db_, QStringLiteral("SELECT rowid,%1 FROM %2 ORDER BY rowid")
                                    .arg(QuotedFieldList(table_), QuoteIdentifier(table_.name)));
    if (!select.IsValid()) return FailFromDb();
    std::vector<Row> rows;
    int rc;
    while ((rc = select.Step()) == SQLITE_ROW) {
        std::vector<QVariant> values;
        values.reserve(table_.fields.size());
        for (size_t i = 0; i < table_.fields.size(); ++i) {
            values.push_back(Normalise(table_.fields[i], select.Column(static_cast<int>(i) + 1)));
        }
        rows.push_back(MakeRow(select.ColumnInt64(0), std::move(values)));
    }
    // A step that ends in an error leaves the previous rows_, cursor and edit mode untouched,
    // since nothing below has run yet.
    if (rc != SQLITE_DONE) return FailFromDb();
    rows_ = std::move(rows);
    stale_ = false;
    RowsChanged();
    // The cursor goes to the first row, or straight to end of file for an empty table, where IsEOF
    // compares 0 with a size of 0.
    current_ = 0;
    currentDeleted_ = false;
    mode_ = EditMode::None;
    return true;
}

bool Recordset::Refresh() {
    if (!stale_) return true;
    // Requery would end an edit in progress; the edited row is written by its rowid anyway.
    const EditMode mode = mode_;
    if (!Requery()) return false;
    // buffer_, changed_ and editedRowid_ survive Requery, so restoring the mode resumes the very
    // same edit.
    mode_ = mode;
    return true;
}

int Recordset::RecordCount() {
    // Rows that cannot be read again are counted as they were last read; LastError tells why.
    (void)Refresh();
    return static_cast<int>(rows_.size());
}

std::optional<size_t> Recordset::IndexOfRowid(qint64 rowid) const {
    for (size_t i = 0; i < rows_.size(); ++i) {
        if (rows_[i].rowid == rowid) return i;
    }
    return std::nullopt;
}

bool Recordset::FindFirst(const QString& criteria) {
    // Set first so every early return, including a failed refresh or criteria that do not parse,
    // reports no match.
    noMatch_ = true;
    if (!Refresh()) return false;
    const auto parsed = ParseCriteria(criteria, fieldNames_);
    if (!parsed) return Fail(SQLITE_ERROR, QStringLiteral("Invalid search condition: ") + criteria);
    // Only a lone equality goes through the hash index; anything else, e.g. "Order>2 AND Order<5",
    // scans the rows in order until all comparisons hold.
    const std::optional<size_t> found =
        parsed->size() == 1 && parsed->front().op == Comparison::Op::Equal
            ? FindEqual(parsed->front())
            : FindByScan(*parsed);
    if (!found) return false;
    // Both paths yield the lowest matching index, because the index keeps each value's first row,
    // so the choice of path never changes which row is found.
    current_ = static_cast<qsizetype>(*found);
    currentDeleted_ = false;
    noMatch_ = false;
    return true;
}

std::optional<size_t> Recordset::FindByScan(const Criteria& criteria) const {
    for (size_t i = 0; i < rows_.size(); ++i) {
        bool holds = true;
        for (const Comparison& comparison : criteria) {
            const auto& number = rows_[i].numbers[comparison.field];
            // A field without a number, null or text, fails the comparison, so such a row never
            // matches.
            if (!number || !comparison.Holds(*number)) {
                holds = false;
                break;
            }
        }
        if (holds) return i;
    }
    return std::nullopt;
}

std::optional<size_t> Recordset::FindEqual(const Comparison& comparison) {
    // Listings search once per Order value: an index of each value's first row, rebuilt
    // after a write, keeps that linear instead of quadratic.
    if (equalIndex_.size() != table_.fields.size()) equalIndex_.assign(table_.fields.size(), {});
    auto& index = equalIndex_[comparison.field];
    if (!index) {
        index.emplace();
        for (size_t i = 0; i < rows_.size(); ++i) {
            if (const auto& number = rows_[i].numbers[comparison.field])
                index->try_emplace(*number, i);
        }
    }
    const auto it = index->find(comparison.value);
    if (it == index->end()) return std::nullopt;
    return it->second;
}

void Recordset::RowsChanged() {
    equalIndex_.clear();
}

bool Recordset::MoveFirst() {
    if (!Refresh()) return false;
    currentDeleted_ = false;
    current_ = 0;
    // current_ is reset to 0 even for an empty table, where 0 is also end of file.
    if (rows_.empty()) return Fail(SQLITE_NOTFOUND, QStringLiteral("No current record."));
    return true;
}

bool Recordset::MoveNext() {
    if (IsEOF()) return Fail(SQLITE_NOTFOUND, QStringLiteral("No current record."));
    // After a delete the cursor already stands before the row that followed.
    if (!currentDeleted_) ++current_;
    currentDeleted_ = false;
    return true;
}

bool Recordset::IsEOF() const {
    return current_ >= static_cast<qsizetype>(rows_.size());
}

bool Recordset::HasCurrent() const {
    // current_ starts at -1, so there is no current row before Requery or MoveFirst; after Delete
    // the index already names the following row, which currentDeleted_ hides until MoveNext.
    return !currentDeleted_ && current_ >= 0 && current_ < static_cast<qsizetype>(rows_.size());
}

QVariant Recordset::Value(const QString& field) const {
    const int index = table_.FieldIndex(field);
    if (index < 0) return {};
    // While adding or editing, reads come from the buffer, so a value just set is seen before
    // Update.
    if (mode_ != EditMode::None) return buffer_[index];
    if (!HasCurrent()) return {};
    return rows_[current_].values[index];
}

bool Recordset::SetValue(const QString& field, const QVariant& value) {
    const int index = table_.FieldIndex(field);
    if (index < 0) return Fail(SQLITE_ERROR, QStringLiteral("Unknown field: ") + field);
    if (mode_ == EditMode::None)
        return Fail(SQLITE_MISUSE, QStringLiteral("Not editing a record."));
    // Auto-increment fields are filled by AddNew and cannot be assigned by callers.
    if (table_.fields[index].autoIncrement) {
        return Fail(SQLITE_READONLY, QStringLiteral("The field %1 cannot be changed.").arg(field));
    }
    buffer_[index] = Normalise(table_.fields[index], value);
    changed_[index] = true;
    return true;
}

std::optional<qint64> Recordset::NextAutoIncrementValue() {
    // The value SQLite's AUTOINCREMENT will assign: above both the highest ID ever used and
    // the highest present. Reading it here lets callers see a new row's ID before Update.
    SqliteStatement query(db_,
                          QStringLiteral("SELECT max(COALESCE((SELECT seq FROM sqlite_sequence "
                                         "WHERE name=?1),0),COALESCE((SELECT max(rowid) "
                                         "FROM %1),0))+1")
                              .arg(QuoteIdentifier(table_.name)));
    if (!query.IsValid()) return std::nullopt;
    query.Bind(1, table_.name);
    if (query.Step() != SQLITE_ROW) return std::nullopt;
    return query.ColumnInt64(0);
}

bool Recordset::AddNew() {
    error_ = {};
    if (!Refresh()) return Wrote(false);
    // Every field starts null except Booleans, which start false.
    buffer_.assign(table_.fields.size(), QVariant());
    changed_.assign(table_.fields.size(), false);
    for (size_t i = 0; i < table_.fields.size(); ++i) {
        const FieldSchema& field = table_.fields[i];
        if (field.kind == FieldSchema::Kind::Boolean) buffer_[i] = false;
        if (field.autoIncrement) {
            const auto next = NextAutoIncrementValue();
            // FailFromDb records SQLite's error first, then Wrote passes it to the listener; mode_
            // keeps its previous value.
            if (!next) return Wrote(FailFromDb());
            // Marked changed so that Update checks the chosen ID like any assigned value before
            // inserting it.
            buffer_[i] = static_cast<int>(*next);
            changed_[i] = true;
        }
    }
    mode_ = EditMode::Adding;
    return true;
}

bool Recordset::Edit() {
    error_ = {};
    if (!HasCurrent()) return Fail(SQLITE_NOTFOUND, QStringLiteral("No current record."));
    // The buffer starts as a copy of the row, so unchanged fields keep their values when the
    // cached row is rebuilt after Update.
    buffer_ = rows_[current_].values;
    changed_.assign(table_.fields.size(), false);
    editedRowid_ = rows_[current_].rowid;
    mode_ = EditMode::Editing;
    return true;
}

void Recordset::CancelUpdate() {
    mode_ = EditMode::None;
}

bool Recordset::InsertBuffer() {
    QStringList names, marks;
    for (size_t i = 0; i < table_.fields.size(); ++i) {
        names << QuoteIdentifier(table_.fields[i].name);
        // Every field is bound whether changed or not, so unset fields are inserted as null and
        // Booleans as false.
        marks << QStringLiteral("?%1").arg(i + 1);
    }
    SqliteStatement insert(
        db_, QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                 .arg(QuoteIdentifier(table_.name), names.join(','), marks.join(',')));
    if (!insert.IsValid()) return FailFromDb();
    for (size_t i = 0; i < buffer_.size(); ++i) insert.Bind(static_cast<int>(i) + 1, buffer_[i]);
    if (insert.Step() != SQLITE_DONE) return FailFromDb();
    // The cached row takes the rowid SQLite assigned and is appended at the end of rows_.
    rows_.push_back(MakeRow(sqlite3_last_insert_rowid(db_), buffer_));
    RowsChanged();
    // The current row stays where it was, as after an added record; an empty table's
    // end-of-file position moves past the new row.
    if (current_ == static_cast<qsizetype>(rows_.size()) - 1) ++current_;
    return true;
}

bool Recordset::UpdateBuffer() {
    // The row Edit began on, wherever the cursor stands now.
    const std::optional<size_t> edited = IndexOfRowid(editedRowid_);
    if (!edited) {
        return Fail(SQLITE_NOTFOUND, EditedRowGone());
    }
    QStringList assignments;
    for (size_t i = 0; i < table_.fields.size(); ++i) {
        if (changed_[i]) {
            assignments
                << QStringLiteral("%1=?%2").arg(QuoteIdentifier(table_.fields[i].name)).arg(i + 1);
        }
    }
    // With nothing changed no SQL runs, yet the cached row is still rebuilt from the buffer and
    // the edit ends successfully.
    if (!assignments.isEmpty()) {
        const int rowidIndex = static_cast<int>(table_.fields.size()) + 1;
        SqliteStatement update(db_, QStringLiteral("UPDATE %1 SET %2 WHERE rowid=?%3")
                                        .arg(QuoteIdentifier(table_.name), assignments.join(','))
                                        .arg(rowidIndex));
        if (!update.IsValid()) return FailFromDb();
        for (size_t i = 0; i < buffer_.size(); ++i) {
            if (changed_[i]) update.Bind(static_cast<int>(i) + 1, buffer_[i]);
        }
        update.Bind(rowidIndex, editedRowid_);
        if (update.Step() != SQLITE_DONE) return FailFromDb();
        // No row changed means the rowid is no longer in the table, so this is reported the same
        // way as a row missing from the cache.
        if (sqlite3_changes(db_) == 0) {
            return Fail(SQLITE_NOTFOUND, EditedRowGone());
        }
    }
    rows_[*edited] = MakeRow(editedRowid_, buffer_);
    RowsChanged();
    return true;
}

bool Recordset::Update() {
    error_ = {};
    if (mode_ == EditMode::None)
        return Fail(SQLITE_MISUSE, QStringLiteral("Not editing a record."));
    for (size_t i = 0; i < table_.fields.size(); ++i) {
        if (!changed_[i]) continue;
        // Only changed fields are checked; the first one refused stops the write before any SQL
        // runs.
        if (StoreError error = CheckFieldValue(table_.fields[i], buffer_[i]); error.IsSet()) {
            error_ = std::move(error);
            return Wrote(false);
        }
    }
    const bool written = mode_ == EditMode::Adding ? InsertBuffer() : UpdateBuffer();
    // On failure the mode stays open, so the caller can correct values and call Update again, or
    // call CancelUpdate.
    if (written) mode_ = EditMode::None;
    return Wrote(written);
}

bool Recordset::Delete() {
    error_ = {};
    if (!HasCurrent()) return Fail(SQLITE_NOTFOUND, QStringLiteral("No current record."));
    SqliteStatement remove(
        db_, QStringLiteral("DELETE FROM %1 WHERE rowid=?1").arg(QuoteIdentifier(table_.name)));
    if (!remove.IsValid()) return Wrote(FailFromDb());
    remove.Bind(1, rows_[current_].rowid);
    if (remove.Step() != SQLITE_DONE) return Wrote(FailFromDb());
    // After erasing, current_ indexes the following row or end of file, and currentDeleted_ keeps
    // HasCurrent false so MoveNext does not skip that row.
    rows_.erase(rows_.begin() + current_);
    RowsChanged();
    currentDeleted_ = true;
    return Wrote(true);
}

}  // namespace kv
