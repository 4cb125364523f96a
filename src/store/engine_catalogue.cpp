/*
 * Runs every read and write on the Definitions table through prepared SQLite statements on a
 * borrowed connection. Each public call clears error_ first, and error_ keeps the last failure.
 * Writes report through Wrote, which calls changed_ after a success and passes the outcome to
 * listener_. Changes that touch several rows run inside a StoreTransaction and roll back at the
 * first failure. The insert helpers share kMaxOrder, so new rows land after the highest Order.
 */
#include "store/engine_catalogue.h"

#include "store/sqlite_statement.h"
#include "store/store_log.h"
#include "store/store_transaction.h"
#include "store/table_schema.h"

#include <sqlite3.h>

#include <limits>

namespace kv {
namespace {

// Every listing, neighbour and first engine sorts by this, so they agree on one order, also
// for rows that share an Order or have none.
const QString kOrderKey = QStringLiteral(R"(IFNULL("Order",0))");
// Rows with the same Order, or with none, fall back to ID: two rows with Order 4 and IDs 3 and 7
// list as 3, then 7.
const QString kListOrder = QStringLiteral(R"(ORDER BY IFNULL("Order",0),"ID")");
// max(0, ...) keeps the result at zero or above: an empty table and Orders of -3 and -1 both give
// 0.
const QString kMaxOrder =
    QStringLiteral(R"(SELECT max(0,IFNULL(max("Order"),0)) FROM "Definitions")");
// Compared rather than measured: length() would count the characters of every blob.
const QString kHasIcon = QStringLiteral(R"(IFNULL("Icon"<>'',0))");

// Parameters 1 to 5 follow the column order used by both INSERT and UPDATE, which leaves 6 for the
// Order or the ID.
void BindFields(SqliteStatement& statement, const EngineFields& fields) {
    statement.Bind(1, fields.name);
    statement.Bind(2, fields.data1);
    statement.Bind(3, fields.data2);
    statement.Bind(4, fields.postMethod);
    statement.Bind(5, fields.icon);
}

}  // namespace

EngineCatalogue::EngineCatalogue(sqlite3* db, StoreWriteListener listener,
                                 std::function<void()> changed)
    : db_(db), listener_(std::move(listener)), changed_(std::move(changed)) {}

// Returns false, so a failure can be recorded and returned in a single return statement.
bool EngineCatalogue::Fail(const StoreError& error) {
    error_ = error;
    return false;
}

bool EngineCatalogue::FailFromDb() {
    return Fail({sqlite3_extended_errcode(db_), QString::fromUtf8(sqlite3_errmsg(db_))});
}

// Returns its argument, so callers can write return Wrote(...) and still pass the result on.
bool EngineCatalogue::Wrote(bool written) {
    if (written && changed_) changed_();
    if (listener_) listener_(written ? StoreError{} : error_);
    return written;
}

// nullopt means either no row, with error_ left clear, or a failure, with error_ set; callers tell
// the two apart through error_.IsSet().
std::optional<qint64> EngineCatalogue::QueryNumber(const QString& sql, const QVariantList& values) {
    error_ = {};
    SqliteStatement query(db_, sql);
    if (!query.IsValid()) {
        FailFromDb();
        return std::nullopt;
    }
    for (int i = 0; i < values.size(); ++i) query.Bind(i + 1, values[i]);
    const int rc = query.Step();
    // Only the first column of the first row is read.
    if (rc == SQLITE_ROW) return query.ColumnInt64(0);
    if (rc != SQLITE_DONE) FailFromDb();
    return std::nullopt;
}

int EngineCatalogue::Count() {
    const auto count = QueryNumber(QStringLiteral(R"(SELECT count(*) FROM "Definitions")"), {});
    if (!count) qCWarning(lcStore) << "Cannot count the engines:" << error_.description;
    // A failure also yields 0, so a count of 0 alone does not mean the table is empty.
    return static_cast<int>(count.value_or(0));
}

int EngineCatalogue::MaxOrder() {
    const auto highest = QueryNumber(kMaxOrder, {});
    if (!highest) qCWarning(lcStore) << "Cannot read the highest Order:" << error_.description;
    return static_cast<int>(highest.value_or(0));
}

// rc starts as SQLITE_ERROR, so an invalid statement counts as a failure. Rows stepped before a
// failure have already reached take, which is why callers drop their partial result.
bool EngineCatalogue::ReadRows(const QString& sql,
                               const std::function<void(const SqliteStatement&)>& take,
                               const char* what) {
    error_ = {};
    SqliteStatement query(db_, sql);
    int rc = SQLITE_ERROR;
    if (query.IsValid()) {
        while ((rc = query.Step()) == SQLITE_ROW) take(query);
    }
    if (rc == SQLITE_DONE) return true;
    FailFromDb();
    qCWarning(lcStore) << "Cannot read" << what << "from the store:" << error_.description;
    return false;
}

std::vector<ListedEngine> EngineCatalogue::EnginesByOrder() {
    std::vector<ListedEngine> engines;
    const bool read = ReadRows(
        QStringLiteral(R"(SELECT "ID","Name",%1,%2 FROM "Definitions" %3)")
            .arg(kHasIcon, kOrderKey, kListOrder),
        [&engines](const SqliteStatement& row) {
            // The columns are ID, Name, whether Icon is non-empty, and Order with NULL read as 0.
            engines.push_back({static_cast<int>(row.ColumnInt64(0)), row.Column(1).toString(),
                               row.ColumnInt64(2) != 0, static_cast<int>(row.ColumnInt64(3))});
        },
        "the engines");
    return read ? engines : std::vector<ListedEngine>{};
}

int EngineCatalogue::FirstEngineId() {
    const auto id = QueryNumber(
        QStringLiteral(R"(SELECT "ID" FROM "Definitions" %1 LIMIT 1)").arg(kListOrder), {});
    if (error_.IsSet()) qCWarning(lcStore) << "Cannot find the first engine:" << error_.description;
    // 0 both when the table is empty and when the query failed.
    return static_cast<int>(id.value_or(0));
}

// Order is read through IFNULL, so a NULL Order comes back as 0. A missing ID returns nullopt with
// error_ clear and logs nothing.
std::optional<EngineRecord> EngineCatalogue::Engine(int id) {
    error_ = {};
    SqliteStatement query(
        db_,
        QStringLiteral(R"(SELECT "Name","Data1","Data2","PostMethod",%1,"Icon" FROM "Definitions" )"
                       R"(WHERE "ID"=?1)")
            .arg(kOrderKey));
    if (!query.IsValid()) {
        FailFromDb();
    } else {
        query.Bind(1, id);
        const int rc = query.Step();
        if (rc == SQLITE_ROW) {
            return EngineRecord{
                id,
                static_cast<int>(query.ColumnInt64(4)),
                {query.Column(0).toString(), query.Column(1).toString(), query.Column(2).toString(),
                 query.ColumnInt64(3) != 0, query.Column(5).toString()}};
        }
        if (rc != SQLITE_DONE) FailFromDb();
    }
    if (error_.IsSet())
        qCWarning(lcStore) << "Cannot read engine" << id << ":" << error_.description;
    return std::nullopt;
}

// A self-join: e is the given engine, and n is any engine with a strictly smaller (Up) or larger
// (Down) Order, so engines that share e's Order are skipped. With Orders 2, 4, 4 and 7 and e at 7,
// Up picks the one of the two 4s with the lower ID. Returns 0 at either end or when e does not
// exist.
int EngineCatalogue::Neighbour(int id, Direction direction) {
    const bool up = direction == Direction::Up;
    const QString sql =
        QStringLiteral(R"(SELECT n."ID" FROM "Definitions" n, "Definitions" e WHERE e."ID"=?1 )"
                       R"(AND IFNULL(n."Order",0)%1IFNULL(e."Order",0) )"
                       R"(ORDER BY IFNULL(n."Order",0) %2,n."ID" LIMIT 1)")
            .arg(up ? QStringLiteral("<") : QStringLiteral(">"),
                 up ? QStringLiteral("DESC") : QStringLiteral("ASC"));
    const auto neighbour = QueryNumber(sql, {id});
    if (error_.IsSet()) {
        qCWarning(lcStore) << "Cannot find the neighbour of engine" << id << ":"
                           << error_.description;
    }
    return static_cast<int>(neighbour.value_or(0));
}

std::vector<std::pair<int, QString>> EngineCatalogue::IconsInTableOrder() {
    std::vector<std::pair<int, QString>> icons;
    const bool read = ReadRows(
        QStringLiteral(R"(SELECT "ID","Icon" FROM "Definitions" WHERE %1 ORDER BY "ID")")
            .arg(kHasIcon),
        [&icons](const SqliteStatement& row) {
            icons.emplace_back(static_cast<int>(row.ColumnInt64(0)), row.Column(1).toString());
        },
        "the engines' icons");
    return read ? icons : std::vector<std::pair<int, QString>>{};
}

std::vector<std::pair<int, QString>> EngineCatalogue::FormDataById() {
    std::vector<std::pair<int, QString>> bags;
    const bool read = ReadRows(
        QStringLiteral(R"(SELECT "ID",IFNULL("Data2",'') FROM "Definitions" ORDER BY "ID")"),
        [&bags](const SqliteStatement& row) {
            bags.emplace_back(static_cast<int>(row.ColumnInt64(0)), row.Column(1).toString());
        },
        "the engines' form data");
    return read ? bags : std::vector<std::pair<int, QString>>{};
}

std::vector<int> EngineCatalogue::IdsWithIcon() {
    std::vector<int> ids;
    const bool read = ReadRows(
        QStringLiteral(R"(SELECT "ID" FROM "Definitions" WHERE %1 ORDER BY "ID")").arg(kHasIcon),
        [&ids](const SqliteStatement& row) { ids.push_back(static_cast<int>(row.ColumnInt64(0))); },
        "which engines have icons");
    return read ? ids : std::vector<int>{};
}

// Does not call Wrote, so several rows can go in under one transaction before the outcome is
// reported once.
int EngineCatalogue::InsertRow(const EngineFields& fields, const QString& orderSql,
                               const QVariantList& order) {
    // The name is checked against the table schema before any SQL runs.
    error_ = CheckFieldValue(DefinitionsTable(), QStringLiteral("Name"), fields.name);
    if (error_.IsSet()) return 0;
    SqliteStatement insert(
        db_, QStringLiteral(R"(INSERT INTO "Definitions" ("Name","Data1","Data2","PostMethod",)"
                            R"("Icon","Order") VALUES (?1,?2,?3,?4,?5,%1))")
                 .arg(orderSql));
    // FailFromDb returns false, which converts to an ID of 0.
    if (!insert.IsValid()) return FailFromDb();
    BindFields(insert, fields);
    for (int i = 0; i < order.size(); ++i) insert.Bind(6 + i, order[i]);
    if (insert.Step() != SQLITE_DONE) return FailFromDb();
    return static_cast<int>(sqlite3_last_insert_rowid(db_));
}

int EngineCatalogue::Insert(const EngineFields& fields, const QString& orderSql,
                            const QVariantList& order) {
    const int id = InsertRow(fields, orderSql, order);
    Wrote(id != 0);
    return id;
}

int EngineCatalogue::Add(const EngineFields& fields, int order) {
    return Insert(fields, QStringLiteral("?6"), {order});
}

bool EngineCatalogue::HasRoomAfterLast() {
    // Only an Order already at the int maximum refuses, because the new row would take that value
    // plus one.
    if (MaxOrder() != std::numeric_limits<int>::max()) return true;
    return Fail({SQLITE_RANGE, QStringLiteral("there is no place left after the last engine")});
}

int EngineCatalogue::AddWithNextOrder(const EngineFields& fields) {
    // Wrote(false) returns false, which converts to an ID of 0.
    if (!HasRoomAfterLast()) return Wrote(false);
    // Read and written in one statement, so no other change can come between.
    return Insert(fields, QStringLiteral("(%1)+1").arg(kMaxOrder), {});
}

std::vector<int> EngineCatalogue::AddAllWithNextOrders(const std::vector<EngineFields>& rows) {
    error_ = {};
    // An empty list returns before any transaction and tells the listener nothing; an empty result
    // with error_ clear means nothing was asked for.
    if (rows.empty()) return {};
    StoreTransaction transaction(db_);
    if (const StoreError error = transaction.Begin(); error.IsSet()) {
        Wrote(Fail(error));
        return {};
    }
    std::vector<int> ids;
    for (const EngineFields& fields : rows) {
        // Each insert recomputes the maximum plus one inside the transaction, so with a highest
        // Order of 6, three rows get 7, 8 and 9.
        const int id =
            HasRoomAfterLast() ? InsertRow(fields, QStringLiteral("(%1)+1").arg(kMaxOrder), {}) : 0;
        if (id == 0) {
            transaction.Rollback();
            qCWarning(lcStore) << "Adding" << rows.size() << "engines failed at" << fields.name
                               << ":" << error_.description;
            Wrote(false);
            return {};
        }
        ids.push_back(id);
    }
    if (const StoreError error = transaction.Commit(); error.IsSet()) {
        Wrote(Fail(error));
        return {};
    }
    Wrote(true);
    return ids;
}

bool EngineCatalogue::Update(int id, const EngineFields& fields) {
    error_ = CheckFieldValue(DefinitionsTable(), QStringLiteral("Name"), fields.name);
    if (error_.IsSet()) return Wrote(false);
    SqliteStatement update(db_, QStringLiteral(R"(UPDATE "Definitions" SET "Name"=?1,"Data1"=?2,)"
                                               R"("Data2"=?3,"PostMethod"=?4,"Icon"=?5 )"
                                               R"(WHERE "ID"=?6)"));
    if (!update.IsValid()) return Wrote(FailFromDb());
    BindFields(update, fields);
    update.Bind(6, id);
    if (update.Step() != SQLITE_DONE) return Wrote(FailFromDb());
    // sqlite3_changes is 0 when no row has the ID; this failure goes to error_ only and reaches
    // neither listener_ nor changed_.
    if (sqlite3_changes(db_) == 0) {
        return Fail({SQLITE_NOTFOUND, QStringLiteral("No engine has the ID %1.").arg(id)});
    }
    return Wrote(true);
}

bool EngineCatalogue::Remove(int id) {
    error_ = {};
    SqliteStatement remove(db_, QStringLiteral(R"(DELETE FROM "Definitions" WHERE "ID"=?1)"));
    if (!remove.IsValid()) return Wrote(FailFromDb());
    remove.Bind(1, id);
    if (remove.Step() != SQLITE_DONE) return Wrote(FailFromDb());
    if (sqlite3_changes(db_) == 0) {
        return Fail({SQLITE_NOTFOUND, QStringLiteral("No engine has the ID %1.").arg(id)});
    }
    return Wrote(true);
}

bool EngineCatalogue::ReplaceAll(const std::vector<EngineRecord>& engines) {
    error_ = {};
    StoreTransaction transaction(db_);
    if (const StoreError error = transaction.Begin(); error.IsSet()) return Wrote(Fail(error));
    SqliteStatement clear(db_, QStringLiteral(R"(DELETE FROM "Definitions")"));
    // The || makes a failed step record the error and evaluate to false.
    bool replaced = clear.IsValid() ? clear.Step() == SQLITE_DONE || FailFromDb() : FailFromDb();
    for (auto engine = engines.begin(); replaced && engine != engines.end(); ++engine)
        replaced = InsertRow(engine->fields, QStringLiteral("?6"), {engine->order}) != 0;
    if (!replaced) {
        transaction.Rollback();
        return Wrote(false);
    }
    if (const StoreError error = transaction.Commit(); error.IsSet()) return Wrote(Fail(error));
    return Wrote(true);
}

bool EngineCatalogue::SwapOrders(int a, int b) {
    error_ = {};
    // Like a missing engine further down, this refusal is not passed to the listener; only
    // database and transaction failures are.
    if (a == b) return Fail({SQLITE_MISUSE, QStringLiteral("An engine cannot swap with itself.")});
    StoreTransaction transaction(db_);
    if (const StoreError error = transaction.Begin(); error.IsSet()) return Wrote(Fail(error));
    if (!SwapInTransaction(a, b)) {
        transaction.Rollback();
        return error_.code == SQLITE_NOTFOUND ? false : Wrote(false);
    }
    if (const StoreError error = transaction.Commit(); error.IsSet()) return Wrote(Fail(error));
    return Wrote(true);
}

// Orders are carried as QVariant, so a NULL Order moves to the other engine as NULL.
bool EngineCatalogue::SwapInTransaction(int a, int b) {
    SqliteStatement read(
        db_, QStringLiteral(R"(SELECT "ID","Order" FROM "Definitions" WHERE "ID" IN (?1,?2))"));
    if (!read.IsValid()) return FailFromDb();
    read.Bind(1, a);
    read.Bind(2, b);
    QVariant orderOfA, orderOfB;
    int found = 0;
    int rc;
    while ((rc = read.Step()) == SQLITE_ROW) {
        (read.ColumnInt64(0) == a ? orderOfA : orderOfB) = read.Column(1);
        ++found;
    }
    if (rc != SQLITE_DONE) return FailFromDb();
    // found is 1 when one of the two IDs has no row.
    if (found != 2) {
        return Fail({SQLITE_NOTFOUND, QStringLiteral("Engines %1 and %2 cannot be swapped: one "
                                                     "of them does not exist.")
                                          .arg(a)
                                          .arg(b)});
    }
    SqliteStatement write(db_,
                          QStringLiteral(R"(UPDATE "Definitions" SET "Order"=?1 WHERE "ID"=?2)"));
    if (!write.IsValid()) return FailFromDb();
    // b takes a's old Order and a takes b's; the statement is reset between the two writes so that
    // it can step again.
    for (const auto& [id, order] : {std::pair{b, orderOfA}, std::pair{a, orderOfB}}) {
        write.Bind(1, order);
        write.Bind(2, id);
        if (write.Step() != SQLITE_DONE) return FailFromDb();
        write.Reset();
    }
    return true;
}

}  // namespace kv
