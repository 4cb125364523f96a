/*
 * Exercises EngineLists, the list model that shows a store's engine definitions, along with the
 * EngineKey/EngineIdFromKey mapping and the EngineIconList that holds engine pictures. Each
 * EngineListsTest builds an EngineStore at a path under a temporary home and puts an EngineLists
 * on it. A QAbstractItemModelTester and a ModelLog watch every change, so a test can check both
 * the rows and the exact signals a change emitted. Tests write either through the lists or
 * straight into the store's Definitions recordset, which acts like another program editing the
 * file. They then compare rows against the catalogue's Order listing, icon keys and indices, and
 * values read back from a reopened file. A row's picture comes from the icon list, so
 * LoadEngineIcons is called before ReloadEngines wherever pictures are checked.
 */
#include "store/engine_lists.h"

#include "store/default_engines.h"
#include "store/engine_keys.h"
#include "store/engine_store.h"
#include "store/icon_conversions.h"
#include "store/table_schema.h"
#include "support/engine_rows.h"
#include "support/temp_home.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <limits>
#include <utility>

namespace kv {
namespace {

// Writes down every change the model announces, in order.
class ModelLog {
public:
    // Each connection uses `context` as its receiver, so destroying the log destroys `context` and
    // cuts every connection; the lambdas capture `this` and must not run after that. A move logs
    // only its first source row and its destination row, with the destination counted before the
    // rows are taken out, as Qt reports it. A change logs only the first and last row.
    explicit ModelLog(QAbstractItemModel& model) {
        QObject::connect(&model, &QAbstractItemModel::rowsInserted, &context,
                         [this](const QModelIndex&, int first, int last) {
                             Add(QStringLiteral("insert %1-%2").arg(first).arg(last));
                         });
        QObject::connect(&model, &QAbstractItemModel::rowsRemoved, &context,
                         [this](const QModelIndex&, int first, int last) {
                             Add(QStringLiteral("remove %1-%2").arg(first).arg(last));
                         });
        QObject::connect(&model, &QAbstractItemModel::rowsMoved, &context,
                         [this](const QModelIndex&, int first, int, const QModelIndex&, int to) {
                             Add(QStringLiteral("move %1 before %2").arg(first).arg(to));
                         });
        QObject::connect(&model, &QAbstractItemModel::dataChanged, &context,
                         [this](const QModelIndex& from, const QModelIndex& to) {
                             Add(QStringLiteral("change %1-%2").arg(from.row()).arg(to.row()));
                         });
        QObject::connect(&model, &QAbstractItemModel::modelReset, &context,
                         [this] { Add(QStringLiteral("reset")); });
        QObject::connect(&model, &QAbstractItemModel::layoutChanged, &context,
                         [this] { Add(QStringLiteral("layout")); });
    }
    // What was announced since the last call.
    QStringList Take() { return std::exchange(entries, {}); }

private:
    void Add(const QString& entry) { entries << entry; }
    // Receiver whose lifetime bounds all the connections made in the constructor; it is declared
    // before `entries`, so it is destroyed first.
    QObject context;
    QStringList entries;
};

// Encodes a 16×16 image of one colour with PictureToBlob into the text form kept in the Icon
// field. Because the image is one colour, CentreOf can later tell which picture a row shows.
QString SolidIcon(QColor colour) {
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(colour);
    return PictureToBlob(image);
}

// Converts to RGB32 before sampling pixel (8, 8), so the result compares directly with
// QColor::rgb() whatever format the picture was stored in. A null image gives 0, and that never
// equals an opaque colour such as 0xffff0000 for red.
QRgb CentreOf(const QImage& image) {
    return image.isNull() ? 0 : image.convertToFormat(QImage::Format_RGB32).pixel(8, 8);
}

// Members are built in declaration order: `store` exists before `lists` takes a reference to it,
// and the tester and log attach only once `lists` exists. The log is destroyed first, so its
// connections are gone before the model is.
class EngineListsTest : public testing::Test {
protected:
    // The folder holding the store file must exist before a test creates the store there.
    void SetUp() override {
        path = kvtest::TempHome::Current().StorePath();
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    }
    // Creates a store with no engines and opens it; an assertion failure returns from this helper
    // only, so callers go on with a closed store.
    void OpenEmptyStore() {
        ASSERT_TRUE(store.CreateStore(path));
        ASSERT_TRUE(store.OpenStore(path));
    }
    // CreateDefaultStore fills the new file with the DefaultEngines() rows before it is opened.
    void OpenDefaultStore() {
        ASSERT_TRUE(CreateDefaultStore(store, path));
        ASSERT_TRUE(store.OpenStore(path));
    }
    // An empty store given engine A with a red icon and B with a blue one; returns their IDs.
    std::pair<int, int> OpenWithRedAndBlueEngines() {
        // Orders 1 and 2 put A at row 0 and B at row 1. Both engines get icons, so both are in the
        // icon list, A at index 1 and B at index 2.
        OpenEmptyStore();
        return {lists.AddEngineRecord("A", "http://a.example/", "", false, SolidIcon(Qt::red), 1),
                lists.AddEngineRecord("B", "http://b.example/", "", false, SolidIcon(Qt::blue), 2)};
    }
    // The store's row for `id`, read after reopening the file.
    QVariant Stored(int id, const char* field) {
        // A second EngineStore reads the file, so the value checked is what was written to disk,
        // not what the lists hold in memory. It returns an invalid QVariant if opening or finding
        // fails, which makes the caller's comparison fail instead of crashing.
        EngineStore reopened;
        if (!reopened.OpenStore(path)) return {};
        Recordset& definitions = reopened.Definitions();
        if (!definitions.FindFirst(QStringLiteral("ID=%1").arg(id))) return {};
        return definitions.Value(QString::fromLatin1(field));
    }
    QVariant At(int id, int role) const {
        // RowOf gives a negative row for an ID the model does not list, and that case returns an
        // invalid QVariant.
        const int row = lists.RowOf(id);
        return row < 0 ? QVariant() : lists.index(row).data(role);
    }
    // The picture role carries a QImage; an engine with no picture gives a null image.
    QImage Shown(int id) const { return At(id, EngineLists::PictureRole).value<QImage>(); }
    // Display-role text of every row, top to bottom; used to check the order the model lists.
    QStringList Names() const {
        QStringList names;
        for (int row = 0; row < lists.rowCount(); ++row)
            names << lists.index(row).data().toString();
        return names;
    }
    // The rows are the store's engines by Order, with their names and icons.
    void ExpectInStepWithTheStore() {
        // Compares row by row with the catalogue's listing by Order: ID, the "k<id>" key, the
        // name, and an image key that is empty exactly when the engine has no icon.
        const std::vector<ListedEngine> engines = store.Catalogue().EnginesByOrder();
        ASSERT_EQ(lists.rowCount(), static_cast<int>(engines.size()));
        for (int row = 0; row < lists.rowCount(); ++row) {
            const ListedEngine& engine = engines[static_cast<std::size_t>(row)];
            const QModelIndex index = lists.index(row);
            EXPECT_EQ(index.data(EngineLists::IdRole).toInt(), engine.id) << row;
            EXPECT_EQ(index.data(EngineLists::KeyRole).toString(), EngineKey(engine.id));
            EXPECT_EQ(index.data().toString(), engine.name);
            EXPECT_EQ(index.data(EngineLists::ImageKeyRole).toString().isEmpty(), !engine.hasIcon);
        }
    }

    QString path;
    EngineStore store;
    EngineLists lists{store};
    // Checks the model's own rules (indexes, signals matching the rows) after every change.
    QAbstractItemModelTester tester{&lists, QAbstractItemModelTester::FailureReportingMode::Fatal};
    ModelLog log{lists};
};

// A key is "k" followed by the decimal ID, up to INT_MAX. EngineIdFromKey returns 0 for strings
// that are not keys: empty, a bare prefix, a non-digit, or a fraction.
TEST(EngineKeyTest, KeysAndIdsRoundTrip) {
    for (int id : {1, 12, 2024, std::numeric_limits<int>::max()}) {
        EXPECT_EQ(EngineKey(id), QStringLiteral("k%1").arg(id));
        EXPECT_EQ(EngineIdFromKey(EngineKey(id)), id);
    }
    EXPECT_EQ(EngineKey(12), "k12");
    for (const char* notAKey : {"", "k", "kx", "k1.5"}) {
        EXPECT_EQ(EngineIdFromKey(QString::fromLatin1(notAKey)), 0) << notAKey;
    }
}

// Indices in EngineIconList start at 1, and IndexOf returns 0 for an absent key. Add(index, …)
// inserts at positions 1 to Count()+1 and shifts the rest down. Here k1 goes in at 1, k2 at 2, and
// then k3 at 2 pushes k2 to 3.
TEST(EngineIconListTest, IndicesKeysAndRefusals) {
    EngineIconList icons;
    QImage red(16, 16, QImage::Format_RGB32), blue = red;
    red.fill(Qt::red);
    blue.fill(Qt::blue);
    EXPECT_TRUE(icons.Add(1, "k1", red));
    EXPECT_TRUE(icons.Add(2, "k2", blue));
    EXPECT_TRUE(icons.Add(2, "k3", red));  // inserted: k2 moves to 3
    EXPECT_EQ(icons.Count(), 3);
    EXPECT_EQ(icons.Key(1), "k1");
    EXPECT_EQ(icons.Key(2), "k3");
    EXPECT_EQ(icons.IndexOf("k2"), 3);
    EXPECT_EQ(CentreOf(icons.Picture("k2")), QColor(Qt::blue).rgb());

    // With three pictures the highest valid index is 4, so 5 is refused, as are 0, a duplicate
    // key, an empty key and a null image; the count stays at 3.
    EXPECT_FALSE(icons.Add(1, "k2", red)) << "taken key";
    EXPECT_FALSE(icons.Add(5, "k9", red)) << "index past the end";
    EXPECT_FALSE(icons.Add(0, "k9", red)) << "index 0";
    EXPECT_FALSE(icons.Add(1, "", red)) << "empty key";
    EXPECT_FALSE(icons.Add(1, "k9", QImage())) << "no picture";
    EXPECT_EQ(icons.Count(), 3);

    // Removing index 1 drops k1, so k3 moves to 1 and k2 to 2. Index 3 then no longer exists and
    // its removal fails.
    EXPECT_TRUE(icons.Remove(1));
    EXPECT_FALSE(icons.Remove(3));
    EXPECT_EQ(icons.IndexOf("k1"), 0);
    EXPECT_TRUE(icons.Picture("k1").isNull());
    EXPECT_TRUE(icons.Picture(7).isNull());
    EXPECT_EQ(icons.IndexOf("k3"), 1);
}

// Checks after each step that every key's IndexOf and the Key at that index agree, with positions
// counted from 1.
TEST(EngineIconList, KeysFindTheirImagesAfterInsertsAndRemovals) {
    EngineIconList icons;
    QImage picture(16, 16, QImage::Format_RGB32);
    picture.fill(Qt::red);
    const auto expectKeys = [&icons](const QStringList& keys) {
        ASSERT_EQ(icons.Count(), keys.size());
        for (int i = 0; i < keys.size(); ++i) {
            EXPECT_EQ(icons.IndexOf(keys[i]), i + 1) << keys[i].toStdString();
            EXPECT_EQ(icons.Key(i + 1), keys[i]);
        }
    };
    // Count()+1 is the append position, so the three keys land in the order given.
    for (const char* key : {"k1", "k2", "k3"})
        ASSERT_TRUE(icons.Add(icons.Count() + 1, key, picture));
    expectKeys({"k1", "k2", "k3"});
    ASSERT_TRUE(icons.Add(2, "k4", picture));
    expectKeys({"k1", "k4", "k2", "k3"});
    ASSERT_TRUE(icons.Remove(1));
    expectKeys({"k4", "k2", "k3"});
    EXPECT_EQ(icons.IndexOf("k1"), 0);
    // A key already present is refused even at an index that is valid.
    EXPECT_FALSE(icons.Add(4, "k2", picture)) << "a key is taken once";
    ASSERT_TRUE(icons.Add(4, "k5", picture));
    expectKeys({"k4", "k2", "k3", "k5"});
    // After Clear, no key is found.
    icons.Clear();
    EXPECT_EQ(icons.IndexOf("k4"), 0);
}

// A load from a table with no rows leaves the icon list as it was. Here the deleted engine's key
// stays at index 1 instead of the list being emptied.
TEST_F(EngineListsTest, LoadEngineIconsOnAnEmptyStoreLeavesTheListAlone) {
    OpenEmptyStore();
    const int id =
        kvtest::AddEngineRow(store.Definitions(), {"Green", 1, {}, false, SolidIcon(Qt::green)});
    lists.LoadEngineIcons();
    ASSERT_TRUE(store.Definitions().MoveFirst());
    ASSERT_TRUE(store.Definitions().Delete());
    lists.LoadEngineIcons();
    EXPECT_EQ(lists.Icons().Count(), 1);
    EXPECT_EQ(lists.Icons().Key(1), EngineKey(id));
}

// Only rows with a readable icon enter the icon list, keyed in the recordset's row order. Rows
// with an empty Icon or the unreadable "AAAA" are skipped, and keys of engines no longer in the
// table are dropped on the next load.
TEST_F(EngineListsTest, LoadEngineIconsTakesRowsWithReadableIconsInTableOrder) {
    OpenDefaultStore();
    DefaultEngine noIcon{"No icon", "http://a.example/?q=%^#*)(!*@^$*", "", false, "", 10};
    DefaultEngine badIcon{"Bad icon", "http://b.example/?q=%^#*)(!*@^$*", "", false, "AAAA", 11};
    ASSERT_TRUE(AddDefaultEngine(store, noIcon));
    ASSERT_TRUE(AddDefaultEngine(store, badIcon));
    // An engine of an earlier store, gone from this one.
    lists.LoadEngineIcons();
    // The first loaded key belongs to a default engine. Deleting that row and adding the first
    // default again keeps the number of rows with icons unchanged.
    const QString gone = lists.Icons().Key(1);
    ASSERT_TRUE(store.Definitions().FindFirst("ID=" + QString::number(EngineIdFromKey(gone))));
    ASSERT_TRUE(store.Definitions().Delete());
    ASSERT_TRUE(AddDefaultEngine(store, DefaultEngines().front()));

    lists.LoadEngineIcons();
    EXPECT_FALSE(lists.Icons().Contains(gone));

    QStringList expected;
    Recordset& definitions = store.Definitions();
    for (definitions.MoveFirst(); !definitions.IsEOF(); definitions.MoveNext()) {
        const QString icon = definitions.Value("Icon").toString();
        if (!icon.isEmpty() && icon != "AAAA")
            expected << EngineKey(definitions.Value("ID").toInt());
    }
    // The assertion expects exactly one readable icon per default engine: one was deleted and one
    // added back, and the two added engines are skipped.
    ASSERT_EQ(expected.size(), static_cast<qsizetype>(DefaultEngines().size()));
    ASSERT_EQ(lists.Icons().Count(), expected.size());
    for (int i = 1; i <= lists.Icons().Count(); ++i) {
        EXPECT_EQ(lists.Icons().Key(i), expected[i - 1]);
        EXPECT_EQ(lists.Icons().Picture(i).size(), QSize(16, 16));
    }
}

// Orders 9, 2, 2: Early and Tied share Order 2 and Early lists first, having been added first. A
// reload that finds a different list emits one reset, and a reload that finds the same list emits
// nothing.
TEST_F(EngineListsTest, ReloadListsByOrderAndAnnouncesOnlyADifference) {
    OpenEmptyStore();
    EXPECT_FALSE(lists.ReloadEngines()) << "an empty store";
    EXPECT_EQ(lists.rowCount(), 0);
    const int late =
        kvtest::AddEngineRow(store.Definitions(), {"Late", 9, {}, false, SolidIcon(Qt::red)});
    const int early =
        kvtest::AddEngineRow(store.Definitions(), {.name = "Early", .order = 2, .icon = {}});
    const int tied =
        kvtest::AddEngineRow(store.Definitions(), {.name = "Tied", .order = 2, .icon = {}});
    // Icons are loaded before the reload so Late's row can show its red picture; the log is then
    // cleared to measure only the reload.
    lists.LoadEngineIcons();
    log.Take();

    ASSERT_TRUE(lists.ReloadEngines());
    EXPECT_EQ(log.Take(), QStringList{"reset"});
    EXPECT_EQ(Names(), QStringList({"Early", "Tied", "Late"}));
    ExpectInStepWithTheStore();
    EXPECT_EQ(CentreOf(Shown(late)), QColor(Qt::red).rgb());
    // The decoration role gives a QIcon only for an engine with a picture, and no value at all
    // otherwise.
    EXPECT_FALSE(At(late, Qt::DecorationRole).value<QIcon>().isNull());
    EXPECT_FALSE(At(early, Qt::DecorationRole).isValid());
    EXPECT_EQ(At(tied, EngineLists::ImageKeyRole).toString(), "");
    EXPECT_EQ(lists.headerData(0, Qt::Horizontal).toString(), "Name");

    ASSERT_TRUE(lists.ReloadEngines());
    EXPECT_EQ(log.Take(), QStringList()) << "nothing changed, nothing announced";

    ASSERT_TRUE(store.Definitions().FindFirst(QStringLiteral("ID=%1").arg(tied)));
    ASSERT_TRUE(store.Definitions().Delete());
    ASSERT_TRUE(lists.ReloadEngines());
    EXPECT_EQ(log.Take(), QStringList{"reset"});
    ExpectInStepWithTheStore();

    // Rows are deleted straight from the recordset, behind the model's back.
    while (store.CountEngines() > 0) {
        ASSERT_TRUE(store.Definitions().MoveFirst());
        ASSERT_TRUE(store.Definitions().Delete());
    }
    // ReloadEngines returns false on an empty table and keeps its old rows without any signal, so
    // the model can differ from an emptied store.
    EXPECT_FALSE(lists.ReloadEngines());
    EXPECT_EQ(Names(), QStringList({"Early", "Late"})) << "an emptied store leaves the rows";
    EXPECT_EQ(log.Take(), QStringList());
}

// AddEngineRecord writes the row and inserts one model row where the Order listing puts it. First
// (Order 5) lands at row 0, Second (9) at row 1, and Before (2) at row 0 ahead of both. It returns
// the new ID, 0 meaning failure.
TEST_F(EngineListsTest, AddEngineRecordWritesTheRowAndInsertsItOnceInItsPlace) {
    OpenEmptyStore();
    const QString redIcon = SolidIcon(Qt::red);
    const int first =
        lists.AddEngineRecord("First", "http://f.example/?q=%^#*)(!*@^$*", "", false, redIcon, 5);
    ASSERT_NE(first, 0);
    EXPECT_EQ(log.Take(), QStringList{"insert 0-0"});
    const int second =
        lists.AddEngineRecord("Second", "<html>%^#*)(!*@^$*</html>", "ZGF0YQ==", true, "", 9);
    EXPECT_EQ(log.Take(), QStringList{"insert 1-1"});
    // An explicit Order below the others puts the row first, where a reload would list it.
    const int before = lists.AddEngineRecord("Before", "http://b.example/", "", false, "", 2);
    EXPECT_EQ(log.Take(), QStringList{"insert 0-0"});
    ExpectInStepWithTheStore();

    EXPECT_EQ(CentreOf(Shown(first)), QColor(Qt::red).rgb());
    EXPECT_TRUE(Shown(second).isNull());
    // Second was added with an empty icon, so only First's picture is in the icon list.
    EXPECT_EQ(lists.Icons().Count(), 1);
    EXPECT_EQ(lists.Icons().Key(1), EngineKey(first));
    EXPECT_NE(before, 0);

    // Every field passed in, including the unusual Data1 text, is read back unchanged from the
    // reopened file.
    EXPECT_EQ(Stored(second, "Name").toString(), "Second");
    EXPECT_EQ(Stored(second, "Data1").toString(), "<html>%^#*)(!*@^$*</html>");
    EXPECT_EQ(Stored(second, "Data2").toString(), "ZGF0YQ==");
    EXPECT_EQ(Stored(second, "PostMethod").toBool(), true);
    EXPECT_EQ(Stored(second, "Order").toInt(), 9);
    EXPECT_EQ(Stored(first, "Icon").toString(), redIcon);
}

// AddEngineRecordWithNextOrder takes MaxOrder()+1, so after First at 7 the next engine gets 8 and
// goes last as row 1. The three imported rows take the next Orders and arrive in one insertion
// covering rows 2–4.
TEST_F(EngineListsTest, AddsWithTheNextOrderGoLastInOneInsertionAndMoveLikeTheRest) {
    OpenEmptyStore();
    const int first = lists.AddEngineRecord("First", "http://f.example/", "", false, "", 7);
    log.Take();
    const int next = lists.AddEngineRecordWithNextOrder("Next", "http://n.example/", "ZA==", true,
                                                        SolidIcon(Qt::green));
    ASSERT_NE(next, 0);
    EXPECT_EQ(log.Take(), QStringList{"insert 1-1"});
    EXPECT_EQ(Stored(next, "Order").toInt(), 8);
    EXPECT_EQ(CentreOf(Shown(next)), QColor(Qt::green).rgb());

    // An import: one insertion for all its rows.
    const std::vector<int> imported = lists.AddEngineRecordsWithNextOrders(
        {{"I1", "http://i1.example/", "", false, SolidIcon(Qt::blue)},
         {"I2", "http://i2.example/", "", false, ""},
         {"I3", "http://i3.example/", "", false, ""}});
    ASSERT_EQ(imported.size(), 3u);
    EXPECT_EQ(log.Take(), QStringList{"insert 2-4"});
    ExpectInStepWithTheStore();
    EXPECT_EQ(CentreOf(Shown(imported[0])), QColor(Qt::blue).rgb());

    // The rows know their Orders: moves among them keep the model as the store lists it.
    EXPECT_EQ(lists.MoveEngine(imported[1], EngineCatalogue::Direction::Up), imported[0]);
    EXPECT_EQ(lists.MoveEngine(imported[1], EngineCatalogue::Direction::Up), next);
    EXPECT_EQ(lists.MoveEngine(first, EngineCatalogue::Direction::Down), imported[1]);
    EXPECT_EQ(Names(), QStringList({"I2", "First", "Next", "I1", "I3"}));
    ExpectInStepWithTheStore();
}

// Every refused call returns 0, false or an empty vector, emits no signal, and leaves the store,
// rows, icon list and picture unchanged. A batch with one bad row adds none of its rows; the
// engine count stays 1, so "Fine" is not kept either.
TEST_F(EngineListsTest, RefusedWritesAnnounceNothingAndChangeNothing) {
    OpenEmptyStore();
    const int id =
        lists.AddEngineRecord("Kept", "http://k.example/", "", false, SolidIcon(Qt::red), 1);
    ASSERT_NE(id, 0);
    log.Take();
    // One character past the field limit, so writing this name fails.
    const QString tooLong(kTextFieldSize + 1, 'n');

    EXPECT_EQ(
        lists.AddEngineRecord(tooLong, "http://x.example/", "", false, SolidIcon(Qt::blue), 2), 0);
    EXPECT_EQ(lists.AddEngineRecordWithNextOrder(tooLong, "http://x.example/", "", false, ""), 0);
    EXPECT_TRUE(lists
                    .AddEngineRecordsWithNextOrders({{"Fine", "http://f.example/", "", false, ""},
                                                     {tooLong, "http://x.example/", "", false, ""}})
                    .empty());
    EXPECT_FALSE(
        lists.UpdateEngineRecord(id, tooLong, "http://x.example/", "", false, SolidIcon(Qt::blue)));
    // An ID that no engine has cannot be updated.
    EXPECT_FALSE(lists.UpdateEngineRecord(id + 100, "Z", "http://z.example/", "", false, ""));
    EXPECT_EQ(lists.MoveEngine(id, EngineCatalogue::Direction::Up), 0) << "no neighbour";

    EXPECT_EQ(log.Take(), QStringList());
    EXPECT_EQ(store.CountEngines(), 1);
    EXPECT_EQ(Names(), QStringList{"Kept"});
    EXPECT_EQ(lists.Icons().Count(), 1);
    EXPECT_EQ(CentreOf(Shown(id)), QColor(Qt::red).rgb());
    EXPECT_EQ(Stored(id, "Name").toString(), "Kept");

    // The cursor is usable again after a refused write.
    EXPECT_NE(lists.AddEngineRecord("Next", "http://n.example/", "", false, "", 2), 0);
}

// Picks the picture at index 2 so that replacing it in place can be told apart from appending it.
// The update must emit one change for the engine's row, keep its row, Order and icon index, and
// not grow the icon list.
TEST_F(EngineListsTest, UpdateEngineRecordChangesItsRowOnceAndKeepsTheImagePlaceAndOrder) {
    OpenDefaultStore();
    lists.LoadEngineIcons();
    ASSERT_TRUE(lists.ReloadEngines());
    ASSERT_GE(lists.Icons().Count(), 3);
    const QString key = lists.Icons().Key(2);
    const int id = EngineIdFromKey(key);
    const int order = Stored(id, "Order").toInt();
    const int row = lists.RowOf(id);
    (void)At(id, Qt::DecorationRole);  // the icon as a list has shown it
    log.Take();

    const QString greenIcon = SolidIcon(Qt::green);
    ASSERT_TRUE(lists.UpdateEngineRecord(id, "Renamed", "http://r.example/?q=%^#*)(!*@^$*", "",
                                         true, greenIcon));
    EXPECT_EQ(log.Take(), QStringList{QStringLiteral("change %1-%1").arg(row)});
    EXPECT_EQ(lists.RowOf(id), row);
    EXPECT_EQ(lists.Icons().IndexOf(key), 2);
    EXPECT_EQ(lists.Icons().Count(), static_cast<int>(DefaultEngines().size()));
    EXPECT_EQ(At(id, Qt::DisplayRole).toString(), "Renamed");
    EXPECT_EQ(CentreOf(Shown(id)), QColor(Qt::green).rgb());
    // The decoration is read again after the update and must come from the green picture, not from
    // the icon shown before.
    EXPECT_EQ(CentreOf(At(id, Qt::DecorationRole).value<QIcon>().pixmap(16, 16).toImage()),
              QColor(Qt::green).rgb())
        << "the icon shown is made from the new picture";
    EXPECT_EQ(Stored(id, "Name").toString(), "Renamed");
    EXPECT_EQ(Stored(id, "Data1").toString(), "http://r.example/?q=%^#*)(!*@^$*");
    EXPECT_EQ(Stored(id, "PostMethod").toBool(), true);
    EXPECT_EQ(Stored(id, "Icon").toString(), greenIcon);
    EXPECT_EQ(Stored(id, "Order").toInt(), order);
}

// An update with an empty icon hides the picture: no image key, no picture, no decoration. The
// image stays in the icon list under the engine's key.
TEST_F(EngineListsTest, UpdateEngineRecordWithoutIconHidesTheImageButKeepsIt) {
    const auto [a, b] = OpenWithRedAndBlueEngines();
    ASSERT_NE(a, 0);
    ASSERT_NE(b, 0);

    ASSERT_TRUE(lists.UpdateEngineRecord(b, "B2", "http://b.example/", "", false, ""));
    EXPECT_TRUE(lists.Icons().Contains(EngineKey(b)));
    EXPECT_TRUE(At(b, EngineLists::ImageKeyRole).toString().isEmpty());
    EXPECT_TRUE(Shown(b).isNull());
    EXPECT_FALSE(At(b, Qt::DecorationRole).isValid());
    EXPECT_EQ(At(b, Qt::DisplayRole).toString(), "B2");
    EXPECT_EQ(Stored(b, "Icon").toString(), "");

    // A new icon for an engine without an image goes to the end of the icon list.
    const int before = lists.Icons().Count();
    const int c = lists.AddEngineRecord("C", "http://c.example/", "", false, "", 3);
    ASSERT_TRUE(
        lists.UpdateEngineRecord(c, "C", "http://c.example/", "", false, SolidIcon(Qt::yellow)));
    EXPECT_EQ(lists.Icons().IndexOf(EngineKey(c)), before + 1);
    EXPECT_EQ(CentreOf(Shown(c)), QColor(Qt::yellow).rgb());
}

// An unreadable icon is stored as given, but the engine keeps its old picture at the same index. A
// later LoadEngineIcons does the same and reports a change over rows 0–1, since any picture may
// have changed.
TEST_F(EngineListsTest, AnUnreadableIconKeepsThePictureTheEngineHad) {
    const auto [a, b] = OpenWithRedAndBlueEngines();
    ASSERT_NE(a, 0);
    ASSERT_NE(b, 0);
    const QString unreadable = QStringLiteral("AAAA");

    ASSERT_TRUE(lists.UpdateEngineRecord(a, "A2", "http://a.example/", "", false, unreadable));
    EXPECT_EQ(lists.Icons().IndexOf(EngineKey(a)), 1);
    EXPECT_EQ(CentreOf(Shown(a)), QColor(Qt::red).rgb());
    EXPECT_EQ(At(a, Qt::DisplayRole).toString(), "A2");
    EXPECT_EQ(Stored(a, "Icon").toString(), unreadable);

    // Reloading the icons from the store keeps it too, still reads the other icons, and tells
    // the lists that the pictures may have changed.
    log.Take();
    lists.LoadEngineIcons();
    EXPECT_EQ(log.Take(), QStringList{"change 0-1"});
    EXPECT_EQ(lists.Icons().Count(), 2);
    EXPECT_EQ(CentreOf(Shown(a)), QColor(Qt::red).rgb());
    EXPECT_EQ(CentreOf(Shown(b)), QColor(Qt::blue).rgb());

    // An engine that never had a picture gets none from an unreadable icon.
    const int c = lists.AddEngineRecord("C", "http://c.example/", "", false, unreadable, 3);
    ASSERT_NE(c, 0);
    EXPECT_FALSE(lists.Icons().Contains(EngineKey(c)));
    EXPECT_TRUE(Shown(c).isNull());
    EXPECT_FALSE(At(c, Qt::DecorationRole).isValid());
}

// Removing an engine emits one removal for its row. A's image leaves the icon list, while C, whose
// icon was emptied before removal, leaves its image behind.
TEST_F(EngineListsTest, RemoveTakesOutTheRowOnceWithItsImage) {
    const auto [a, b] = OpenWithRedAndBlueEngines();
    const int c =
        lists.AddEngineRecord("C", "http://c.example/", "", false, SolidIcon(Qt::green), 3);
    // C's stored icon is emptied: its image stays in the icon list, unseen.
    ASSERT_TRUE(lists.UpdateEngineRecord(c, "C", "http://c.example/", "", false, ""));
    log.Take();

    ASSERT_TRUE(lists.RemoveEngineRecord(a));
    EXPECT_EQ(log.Take(), QStringList{"remove 0-0"});
    EXPECT_FALSE(lists.Icons().Contains(EngineKey(a)));
    EXPECT_TRUE(lists.Icons().Contains(EngineKey(b)));
    // With A gone, B is row 0 and C row 1, hence "remove 1-1".
    ASSERT_TRUE(lists.RemoveEngineRecord(c));
    EXPECT_EQ(log.Take(), QStringList{"remove 1-1"});
    EXPECT_TRUE(lists.Icons().Contains(EngineKey(c)));
    ExpectInStepWithTheStore();

    // A row another program deleted is taken off the list all the same.
    ASSERT_TRUE(store.Definitions().FindFirst(QStringLiteral("ID=%1").arg(b)));
    ASSERT_TRUE(store.Definitions().Delete());
    // B's row is already gone from the table, yet removal still succeeds and drops its model row.
    ASSERT_TRUE(lists.RemoveEngineRecord(b));
    EXPECT_EQ(log.Take(), QStringList{"remove 0-0"});
    EXPECT_EQ(lists.rowCount(), 0);
}

// Each case fills an empty table with engines E0, E1, … at the given Orders, reloads, moves one,
// and checks the listing and the logged move signals. "down": E0 and E1 swap Orders 1 and 2, and
// Qt reports row 0 placed before destination row 2, counted before removal. In "shared Orders",
// moving row 2 before 0 gives E1, E2, E0, and then moving row 1 before 3 gives E1, E0, E2.
TEST_F(EngineListsTest, AMoveIsAnnouncedAsMovesAndLeavesTheRowsAsTheStoreListsThem) {
    struct Case {
        const char* what;
        std::vector<int> orders;  // as added; engine i is named E<i>
        int moved;                // index into the engines
        EngineCatalogue::Direction direction;
        QStringList listed;  // after the move
        QStringList announced;
    };
    using enum EngineCatalogue::Direction;
    const std::vector<Case> cases = {
        {"up across a gap", {1, 2, 5}, 2, Up, {"E0", "E2", "E1"}, {"move 2 before 1"}},
        {"down", {1, 2, 5}, 0, Down, {"E1", "E0", "E2"}, {"move 0 before 2"}},
        {"top stays", {1, 2}, 0, Up, {"E0", "E1"}, {}},
        // Listed E2 (Order 1), E0, E1 (both 2). E2 is E1's neighbour above; after the swap E1
        // has 1 and goes first, and E2 has 2, which puts it after E0 (lower ID): two rows move.
        {"shared Orders",
         {2, 2, 1},
         1,
         Up,
         {"E1", "E0", "E2"},
         {"move 2 before 0", "move 1 before 3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The store is opened for the first case only; later cases reuse it and empty the table
        // first.
        if (!store.IsOpen()) OpenEmptyStore();
        while (store.CountEngines() > 0) {
            ASSERT_TRUE(store.Definitions().MoveFirst());
            ASSERT_TRUE(store.Definitions().Delete());
        }
        std::vector<int> ids;
        for (std::size_t i = 0; i < c.orders.size(); ++i)
            ids.push_back(kvtest::AddEngineRow(
                store.Definitions(),
                {.name = QStringLiteral("E%1").arg(i), .order = c.orders[i], .icon = {}}));
        ASSERT_TRUE(lists.ReloadEngines());
        log.Take();
        // A move that returns a neighbour ID must also have announced at least one move, and a
        // refused move announces none.
        EXPECT_EQ(lists.MoveEngine(ids[static_cast<std::size_t>(c.moved)], c.direction) != 0,
                  !c.announced.isEmpty());
        EXPECT_EQ(Names(), c.listed);
        EXPECT_EQ(log.Take(), c.announced);
        ExpectInStepWithTheStore();
    }
}

// Changes made straight in the table — a new icon for B and a new engine C at Order 0 — all appear
// after one ReloadAll with a single reset. C lists first, and B now shows yellow.
TEST_F(EngineListsTest, ReloadAllReadsIconsAndRowsAfreshInOneReset) {
    const auto [a, b] = OpenWithRedAndBlueEngines();
    // Another program replaces B's icon and adds an engine.
    ASSERT_TRUE(store.Definitions().FindFirst(QStringLiteral("ID=%1").arg(b)));
    ASSERT_TRUE(store.Definitions().Edit());
    ASSERT_TRUE(store.Definitions().SetValue("Icon", SolidIcon(Qt::yellow)));
    ASSERT_TRUE(store.Definitions().Update());
    const int c = kvtest::AddEngineRow(store.Definitions(), {.name = "C", .order = 0, .icon = {}});
    log.Take();

    lists.ReloadAll();
    EXPECT_EQ(log.Take(), QStringList{"reset"});
    EXPECT_EQ(Names(), QStringList({"C", "A", "B"}));
    EXPECT_EQ(CentreOf(Shown(b)), QColor(Qt::yellow).rgb());
    EXPECT_EQ(CentreOf(Shown(a)), QColor(Qt::red).rgb());
    EXPECT_TRUE(Shown(c).isNull());
}

}  // namespace
}  // namespace kv
