#pragma once

#include "store/store_error.h"

#include <QString>
#include <QVariant>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

struct sqlite3;

namespace kv {

class SqliteStatement;

// What an engine row holds besides its ID and Order.
struct EngineFields {
    QString name;
    QString data1;  // the search template
    QString data2;  // the form data
    bool postMethod = false;
    QString icon;  // the icon blob; empty when the engine has none
};

struct EngineRecord {
    int id = 0;
    int order = 0;
    EngineFields fields;
};

// An engine as the on-screen lists show it.
struct ListedEngine {
    int id = 0;
    QString name;
    bool hasIcon = false;
    int order = 0;
};

// The one place that reads and changes the engines of the store: their order in the lists,
// their neighbours, and every write. Each change is one transaction, so a failure or a killed
// process leaves the store as it was before the change or as it is after it.
//
// Orders are meant to be distinct and at least 1; rows that break this (written by another
// program) are still listed, by Order and then by ID. A missing Order reads as 0.
class EngineCatalogue {
public:
    // `listener` hears the outcome of every write (an unset error when it was kept);
    // `changed` runs after every kept change.
    EngineCatalogue(sqlite3* db, StoreWriteListener listener, std::function<void()> changed);

    int Count();
    // The highest Order, and 0 when there is none above 0.
    int MaxOrder();
    // Every engine, by rising Order; empty when the store cannot be read.
    std::vector<ListedEngine> EnginesByOrder();
    // The engine listed first; 0 when there is none.
    int FirstEngineId();
    std::optional<EngineRecord> Engine(int id);

    enum class Direction { Up, Down };
    // The nearest engine with a lower (Up) or higher (Down) Order than engine `id`, the one
    // with the lowest ID among equals; 0 when there is none.
    int Neighbour(int id, Direction direction);

    // The engines that have an icon, with their blobs, in the order the rows were added.
    std::vector<std::pair<int, QString>> IconsInTableOrder();
    std::vector<int> IdsWithIcon();
    // Every engine's ID and form data (Data2), by ID; empty when the store cannot be read.
    std::vector<std::pair<int, QString>> FormDataById();

    // Add a row and return its ID, or 0 when the store refused it.
    [[nodiscard]] int Add(const EngineFields& fields, int order);
    // With the next Order: one above the highest (1 in an empty store).
    [[nodiscard]] int AddWithNextOrder(const EngineFields& fields);
    // Adds the rows after the last engine, in their order, in one transaction: every row is
    // kept or none is. Returns their IDs, or nothing when the store refused any of them.
    [[nodiscard]] std::vector<int> AddAllWithNextOrders(const std::vector<EngineFields>& rows);
    // Changes everything but the ID and the Order. False when no row has `id` or the store
    // refused the change.
    [[nodiscard]] bool Update(int id, const EngineFields& fields);
    [[nodiscard]] bool Remove(int id);
    // Exchanges the Orders of engines `a` and `b`; both keep their Order when any part fails.
    [[nodiscard]] bool SwapOrders(int a, int b);
    // Removes every engine and adds `engines` with their Orders (their IDs are not used), all
    // in one transaction: on any failure the store keeps the engines it had.
    [[nodiscard]] bool ReplaceAll(const std::vector<EngineRecord>& engines);

    // Why the last operation failed.
    const StoreError& LastError() const { return error_; }

private:
    bool FailFromDb();
    bool Fail(const StoreError& error);
    bool Wrote(bool written);
    std::optional<qint64> QueryNumber(const QString& sql, const QVariantList& values);
    // Runs `sql` and hands each row to `take`; false, logged, when the rows cannot be read.
    [[nodiscard]] bool ReadRows(const QString& sql,
                                const std::function<void(const SqliteStatement&)>& take,
                                const char* what);
    // Adds the row without telling the listener; 0, with the error kept, when it was refused.
    [[nodiscard]] int InsertRow(const EngineFields& fields, const QString& orderSql,
                                const QVariantList& order);
    [[nodiscard]] int Insert(const EngineFields& fields, const QString& orderSql,
                             const QVariantList& order);
    bool HasRoomAfterLast();
    [[nodiscard]] bool SwapInTransaction(int a, int b);

    sqlite3* db_;
    StoreWriteListener listener_;
    std::function<void()> changed_;
    StoreError error_;
};

}  // namespace kv
