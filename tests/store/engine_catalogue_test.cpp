// The engine catalogue: listing by Order whatever the gaps, neighbours, and changes that are
// whole or not made at all.
#include "store/engine_catalogue.h"

#include "store_fixture.h"

#include <sqlite3.h>

#include <climits>
#include <functional>
#include <map>

namespace kvtest {
namespace {

using Direction = kv::EngineCatalogue::Direction;

class CatalogueTest : public StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        CreateAndOpen();
    }

    kv::EngineCatalogue& Catalogue() { return store.Catalogue(); }

    // Runs SQL on a second connection to the store, as another program would.
    void ExecElsewhere(const char* sql) {
        // A separate connection bypasses EngineCatalogue and its cursor. This lets the tests set
        // up rows, NULLs and triggers directly, and check that the catalogue copes with changes it
        // did not make itself.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
        char* error = nullptr;
        // On failure the SQLite error text is printed; sqlite3_free accepts the null pointer left
        // on success.
        EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &error), SQLITE_OK) << error;
        sqlite3_free(error);
        sqlite3_close(db);
    }

    QStringList Listed() {
        QStringList names;
        for (const kv::ListedEngine& engine : Catalogue().EnginesByOrder()) names << engine.name;
        return names;
    }

    // Every engine's Order, by ID.
    std::map<int, int> Orders() {
        std::map<int, int> orders;
        for (const kv::ListedEngine& engine : Catalogue().EnginesByOrder())
            orders[engine.id] = engine.order;
        return orders;
    }
};

TEST_F(CatalogueTest, ListsByRisingOrderWhateverTheGapsAndKeepsBrokenOrdersStable) {
    // Rows are inserted in the listed order, so within a case earlier rows get lower IDs. Ties on
    // Order are broken by ID, and Orders of INT_MAX, zero or below still sort numerically.
    const struct {
        const char* what;
        std::vector<std::pair<const char*, int>> rows;  // name and Order, in table order
        QStringList listed;
    } cases[] = {
        {"gaps", {{"C", 5}, {"A", 1}, {"B", 2}}, {"A", "B", "C"}},
        {"huge gaps",
         {{"D", INT_MAX}, {"B", 5000}, {"C", 10000000}, {"A", 1}},
         {"A", "B", "C", "D"}},
        {"shared Order, by ID", {{"B", 2}, {"C", 2}, {"A", 1}}, {"A", "B", "C"}},
        {"Order below 1", {{"C", 1}, {"B", 0}, {"A", -3}}, {"A", "B", "C"}},
        {"one engine", {{"A", 7}}, {"A"}},
        {"no engine", {}, {}},
    };
    for (const auto& c : cases) {
        // Each case starts from an empty table.
        ExecElsewhere("DELETE FROM Definitions");
        for (const auto& [name, order] : c.rows) AddEngine(name, order);
        EXPECT_EQ(Listed(), c.listed) << c.what;
        // FirstEngineId is the ID at the head of the listing, or 0 when there is no engine.
        const int first = Catalogue().FirstEngineId();
        if (c.listed.isEmpty()) {
            EXPECT_EQ(first, 0) << c.what;
        } else {
            EXPECT_EQ(first, Catalogue().EnginesByOrder().front().id) << c.what;
        }
        EXPECT_EQ(Catalogue().Count(), static_cast<int>(c.rows.size())) << c.what;
    }
}

TEST_F(CatalogueTest, AMissingOrderReadsAsZero) {
    AddEngine("B", 1);
    // A NULL Order lists as 0, ahead of B's 1, while MaxOrder stays 1.
    ExecElsewhere(R"(INSERT INTO Definitions (Name, "Order") VALUES ('A', NULL))");
    EXPECT_EQ(Listed(), QStringList({"A", "B"}));
    EXPECT_EQ(Catalogue().EnginesByOrder().front().order, 0);
    EXPECT_EQ(Catalogue().MaxOrder(), 1);
}

TEST_F(CatalogueTest, NeighboursAreTheNearestOrderAcrossGaps) {
    const int one = AddEngine("1", 1);
    const int two = AddEngine("2", 2);
    const int five = AddEngine("5", 5);
    const int big = AddEngine("big", 2000000000);
    const int tieLow = AddEngine("tie", 7);
    const int tieHigh = AddEngine("tie too", 7);
    // Up goes to the nearest strictly lower Order and Down to the nearest strictly higher one,
    // skipping gaps of any size. The two engines sharing Order 7 are never each other's neighbour,
    // and from either side the one with the lower ID is returned. The ends of the list and an
    // unknown ID give 0.
    const struct {
        int id;
        Direction direction;
        int neighbour;
    } cases[] = {
        {five, Direction::Up, two},      {two, Direction::Down, five},
        {one, Direction::Up, 0},         {big, Direction::Down, 0},
        {five, Direction::Down, tieLow}, {big, Direction::Up, tieLow},
        {tieHigh, Direction::Up, five},  {tieLow, Direction::Down, big},
        {999, Direction::Up, 0},         {999, Direction::Down, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Catalogue().Neighbour(c.id, c.direction), c.neighbour)
            << c.id << (c.direction == Direction::Up ? " up" : " down");
    }
}

TEST_F(CatalogueTest, SwapExchangesOrdersAndTheCursorSeesIt) {
    AddEngine("1", 1);
    const int two = AddEngine("2", 2);
    const int five = AddEngine("5", 5);
    kv::Recordset& definitions = store.Definitions();
    // Reading first loads rows into the Recordset, so the later FindFirst checks that the swap
    // refreshed what the cursor sees rather than leaving stale Orders.
    ASSERT_TRUE(definitions.FindFirst("Order=5"));  // the cursor has read the rows

    ASSERT_TRUE(Catalogue().SwapOrders(five, two));
    EXPECT_EQ(Listed(), QStringList({"1", "5", "2"}));
    EXPECT_EQ(Orders(), (std::map<int, int>{{1, 1}, {two, 5}, {five, 2}}));
    ASSERT_TRUE(definitions.FindFirst("Order=5"));
    EXPECT_EQ(definitions.Value("ID").toInt(), two);

    // Swapping with an unknown ID, or an engine with itself, is refused without touching any Order
    // and without a message.
    EXPECT_FALSE(Catalogue().SwapOrders(five, 999));
    EXPECT_FALSE(Catalogue().SwapOrders(five, five));
    EXPECT_EQ(Orders(), (std::map<int, int>{{1, 1}, {two, 5}, {five, 2}}));
    EXPECT_TRUE(messages.empty());
}

TEST_F(CatalogueTest, ASwapWhoseSecondWriteIsRefusedLeavesBothOrders) {
    const int two = AddEngine("2", 2);
    const int five = AddEngine("5", 5);
    // FAIL keeps what the statement wrote before it; ABORT undoes its own statement only:
    // neither undoes the first write of the swap.
    for (const char* resolution : {"FAIL", "ABORT"}) {
        // Writes records each Order update; it is recreated empty each round so that the first
        // update of the swap passes.
        ExecElsewhere("DROP TABLE IF EXISTS Writes; CREATE TABLE Writes (n INTEGER);");
        // counter logs every Order update, and refuse raises as soon as the log is non-empty. The
        // swap's first update therefore succeeds and its second is refused, so SwapOrders must
        // undo the first update by itself.
        ExecElsewhere(QStringLiteral(R"(DROP TRIGGER IF EXISTS refuse;
            CREATE TRIGGER refuse BEFORE UPDATE OF "Order" ON Definitions
            WHEN (SELECT count(*) FROM Writes) > 0 BEGIN SELECT RAISE(%1, 'refused'); END;
            DROP TRIGGER IF EXISTS counter;
            CREATE TRIGGER counter AFTER UPDATE OF "Order" ON Definitions
            BEGIN INSERT INTO Writes VALUES (1); END;)")
                          .arg(resolution)
                          .toUtf8()
                          .constData());
        messages.clear();
        EXPECT_FALSE(Catalogue().SwapOrders(two, five)) << resolution;
        EXPECT_TRUE(Catalogue().LastError().description.contains("refused")) << resolution;
        EXPECT_EQ(Orders(), (std::map<int, int>{{two, 2}, {five, 5}})) << resolution;
        ASSERT_EQ(messages.size(), 1u) << resolution;
        EXPECT_EQ(messages[0].kind, kv::StoreMessage::Kind::WriteFailed);
        // A write that succeeds ends the burst of failures, so the next one is told again.
        ASSERT_TRUE(Catalogue().Update(two, {"2", {}, {}, false, {}}));
    }
    // Reopening shows that both Orders were restored on disk, not only in the cursor.
    store.CloseStore();
    ASSERT_TRUE(store.OpenStore(path));
    EXPECT_EQ(Orders(), (std::map<int, int>{{two, 2}, {five, 5}}));
}

TEST_F(CatalogueTest, AddWithNextOrderTakesOneAboveTheHighest) {
    // The next Order is one above the highest but never below 1, so Orders 3, 7 and 1 give 8,
    // while -4 and 0 give 1. When the highest is INT_MAX, one more would overflow, so the add is
    // refused with ID 0, no new row and one message.
    const struct {
        const char* what;
        std::vector<int> orders;
        int next;  // 0: refused
    } cases[] = {
        {"empty store", {}, 1},
        {"gaps", {3, 7, 1}, 8},
        {"only Orders below 1", {-4, 0}, 1},
        {"highest possible Order", {1, INT_MAX}, 0},
    };
    for (const auto& c : cases) {
        ExecElsewhere("DELETE FROM Definitions");
        for (const int order : c.orders) AddEngine("old", order);
        messages.clear();
        // The fields are name, Data1, Data2, post method and icon, in that order, as the checks
        // below read them back.
        const int id = Catalogue().AddWithNextOrder({"new", "http://x/?q=", "data", true, "icon"});
        if (c.next == 0) {
            EXPECT_EQ(id, 0) << c.what;
            EXPECT_EQ(Catalogue().Count(), static_cast<int>(c.orders.size())) << c.what;
            EXPECT_EQ(messages.size(), 1u) << c.what;
            continue;
        }
        ASSERT_NE(id, 0) << c.what;
        const auto engine = Catalogue().Engine(id);
        ASSERT_TRUE(engine) << c.what;
        EXPECT_EQ(engine->order, c.next) << c.what;
        EXPECT_EQ(engine->fields.name, "new");
        EXPECT_EQ(engine->fields.data1, "http://x/?q=");
        EXPECT_EQ(engine->fields.data2, "data");
        EXPECT_TRUE(engine->fields.postMethod);
        EXPECT_EQ(engine->fields.icon, "icon");
    }
}

TEST_F(CatalogueTest, AddAllWithNextOrdersKeepsEveryRowOrNone) {
    AddEngine("old", 4);
    // With the highest Order at 4, the batch gets Orders 5, 6 and 7 in row order, and the IDs come
    // back in that same order.
    const std::vector<kv::EngineFields> rows{
        {"A", "a", "da", false, "ia"}, {"B", "b", "db", true, ""}, {"C", "c", "dc", false, ""}};
    messages.clear();
    const std::vector<int> ids = Catalogue().AddAllWithNextOrders(rows);
    ASSERT_EQ(ids.size(), 3u);
    EXPECT_EQ(Listed(), (QStringList{"old", "A", "B", "C"}));
    EXPECT_EQ(Catalogue().Engine(ids[0])->order, 5);
    EXPECT_EQ(Catalogue().Engine(ids[2])->order, 7);
    EXPECT_EQ(Catalogue().Engine(ids[1])->fields.data2, "db");
    EXPECT_TRUE(Catalogue().Engine(ids[1])->fields.postMethod);
    EXPECT_TRUE(messages.empty());

    // The store refuses the second row: the first, already written, goes too.
    ExecElsewhere(
        "CREATE TRIGGER refuse BEFORE INSERT ON Definitions WHEN NEW.Name='Refused' "
        "BEGIN SELECT RAISE(ABORT,'refused'); END");
    // Both batches fail on their second row, once through the trigger and once through a
    // 300-character name the store refuses. D, already written, must be rolled back so the listing
    // stays as it was.
    const std::vector<std::vector<kv::EngineFields>> refused{
        {{"D", "d", "", false, ""}, {"Refused", "r", "", false, ""}, {"E", "e", "", false, ""}},
        {{"D", "d", "", false, ""}, {QString(300, 'n'), "r", "", false, ""}},
    };
    for (const auto& batch : refused) {
        EXPECT_TRUE(Catalogue().AddAllWithNextOrders(batch).empty());
        EXPECT_TRUE(Catalogue().LastError().IsSet());
        EXPECT_EQ(Listed(), (QStringList{"old", "A", "B", "C"}));
    }
    EXPECT_FALSE(messages.empty());
}

TEST_F(CatalogueTest, UpdateAndRemoveTouchOnlyTheirEngine) {
    const int a = AddEngine("A", 1, "icon");
    const int b = AddEngine("B", 4);
    // Update replaces every field except Order, so the empty icon overwrites the old one.
    ASSERT_TRUE(Catalogue().Update(a, {"A2", "t", "d", true, ""}));
    const auto updated = Catalogue().Engine(a);
    ASSERT_TRUE(updated);
    EXPECT_EQ(updated->order, 1);
    EXPECT_EQ(updated->fields.name, "A2");
    EXPECT_TRUE(updated->fields.icon.isEmpty());
    EXPECT_TRUE(updated->fields.postMethod);

    // An unknown ID and a 256-character name are both refused, and B is left unchanged.
    EXPECT_FALSE(Catalogue().Update(999, {"X", {}, {}, false, {}}));
    EXPECT_FALSE(Catalogue().Update(b, {QString(256, 'x'), {}, {}, false, {}}));
    EXPECT_EQ(Catalogue().Engine(b)->fields.name, "B");

    ASSERT_TRUE(Catalogue().Remove(a));
    EXPECT_FALSE(Catalogue().Remove(a));
    EXPECT_FALSE(Catalogue().Engine(a));
    EXPECT_FALSE(Catalogue().LastError().IsSet());  // gone is not a failure to read
    EXPECT_EQ(Orders(), (std::map<int, int>{{b, 4}}));
    // Only the too long name was a refused write.
    EXPECT_EQ(messages.size(), 1u);
}

TEST_F(CatalogueTest, IconsComeInTableOrder) {
    AddEngine("A", 3, "icon a");
    AddEngine("B", 1);
    AddEngine("C", 2, "icon c");
    using Icons = std::vector<std::pair<int, QString>>;
    // Icons are listed by ID, not by Order, and only engines with a non-empty icon appear. The IDs
    // are 1 and 3 because the fixture starts with a new table.
    EXPECT_EQ(Catalogue().IconsInTableOrder(), (Icons{{1, "icon a"}, {3, "icon c"}}));
    EXPECT_EQ(Catalogue().IdsWithIcon(), (std::vector<int>{1, 3}));
}

TEST_F(CatalogueTest, ChangesMadeWhileTheStoreIsBuiltAreKeptWithIt) {
    store.CloseStore();
    int a = 0, b = 0;
    // Changes made in the creation callback become part of the new store: A takes Order 1, B takes
    // the next Order, 2, and the swap leaves A at 2 and B at 1, which must survive the reopen
    // below.
    ASSERT_TRUE(store.CreateStore(path, [&] {
        a = Catalogue().Add({"A", {}, {}, false, {}}, 1);
        b = Catalogue().AddWithNextOrder({"B", {}, {}, false, {}});
        return Catalogue().SwapOrders(a, b);
    }));
    ASSERT_TRUE(store.OpenStore(path));
    EXPECT_EQ(Orders(), (std::map<int, int>{{a, 2}, {b, 1}}));
}

}  // namespace
}  // namespace kvtest
