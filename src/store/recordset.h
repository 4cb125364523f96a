#pragma once

#include "store/criteria.h"
#include "store/store_error.h"
#include "store/table_schema.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>
#include <unordered_map>
#include <vector>

struct sqlite3;

namespace kv {

// A cursor over one table with the record-navigation words the program is written in:
// FindFirst/NoMatch, MoveFirst/MoveNext/IsEOF, AddNew/Edit/Update, Delete, fields by name.
// The table's rows are held in memory in table order; every write goes to the database
// first and reaches the cached row only when the database accepted it.
class Recordset {
public:
    Recordset(sqlite3* db, const TableSchema& table);

    // (Re)reads every row; false with LastError() when the table cannot be read.
    [[nodiscard]] bool Requery();
    // Tells the cursor that the table was changed behind it: the next FindFirst, MoveFirst,
    // AddNew or RecordCount reads the rows again. A row begun with Edit stays the row written.
    void MarkStale() { stale_ = true; }

    // Positions on the first row meeting `criteria` ("ID=12", "Order>2 AND Order<5").
    // Returns false and sets NoMatch() when no row does or the criteria are not valid.
    bool FindFirst(const QString& criteria);
    bool NoMatch() const { return noMatch_; }

    bool MoveFirst();
    bool MoveNext();
    bool IsEOF() const;
    int RecordCount();

    // The current row's field: Long fields as int, Boolean as bool, text as QString, and a
    // null QVariant for a field never written, for an unknown field or without a current row.
    QVariant Value(const QString& field) const;
    // Sets a field of the row being added or edited.
    [[nodiscard]] bool SetValue(const QString& field, const QVariant& value);

    // Starts a new row. Its ID is known at once, as the database will assign it.
    [[nodiscard]] bool AddNew();
    [[nodiscard]] bool Edit();
    // Writes the row begun with AddNew or Edit, wherever the cursor has moved since; false
    // with LastError() when refused or when that row is gone.
    [[nodiscard]] bool Update();
    void CancelUpdate();
    [[nodiscard]] bool Delete();

    const StoreError& LastError() const { return error_; }

    // Told the outcome of every write through this cursor (AddNew, Update, Delete).
    using WriteListener = StoreWriteListener;
    void SetWriteListener(WriteListener listener) { writeListener_ = std::move(listener); }

private:
    struct Row {
        qint64 rowid = 0;
        std::vector<QVariant> values;
        std::vector<std::optional<qint64>> numbers;  // Long and Boolean fields, for searching
    };
    enum class EditMode { None, Adding, Editing };

    Row MakeRow(qint64 rowid, std::vector<QVariant> values) const;
    bool Fail(int code, const QString& description);
    bool FailFromDb();
    // Passes a write's outcome to the listener and returns it.
    bool Wrote(bool written);
    bool HasCurrent() const;
    std::optional<qint64> NextAutoIncrementValue();
    [[nodiscard]] bool InsertBuffer();
    std::optional<size_t> FindByScan(const Criteria& criteria) const;
    std::optional<size_t> FindEqual(const Comparison& comparison);
    void RowsChanged();
    // Reads the rows again when the table changed behind the cursor.
    [[nodiscard]] bool Refresh();
    std::optional<size_t> IndexOfRowid(qint64 rowid) const;
    [[nodiscard]] bool UpdateBuffer();

    sqlite3* db_;
    const TableSchema& table_;
    QStringList fieldNames_;
    std::vector<Row> rows_;
    qsizetype current_ = -1;  // index into rows_; rows_.size() is end of file
    bool currentDeleted_ = false;
    bool noMatch_ = false;
    bool stale_ = false;
    qint64 editedRowid_ = 0;  // the row Edit began on
    EditMode mode_ = EditMode::None;
    std::vector<QVariant> buffer_;
    std::vector<bool> changed_;
    StoreError error_;
    std::vector<std::optional<std::unordered_map<qint64, size_t>>> equalIndex_;
    WriteListener writeListener_;
};

}  // namespace kv
