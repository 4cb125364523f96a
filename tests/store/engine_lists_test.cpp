#include "store/engine_lists.h"

#include "store/default_engines.h"
#include "store/engine_keys.h"
#include "store/engine_list_view.h"
#include "store/engine_store.h"
#include "store/icon_conversions.h"
#include "store/table_schema.h"
#include "support/temp_home.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <limits>

namespace kv {
namespace {

// Stands for a list widget: keeps its items and checks that the attached icon list is never
// changed while attached.
class FakeEngineListView : public EngineListView {
public:
    struct Item {
        QString key, text, imageKey;
    };

    void AddItem(const QString& key, const QString& text, const QString& imageKey) override {
        CheckSourceUnchanged();
        items.push_back({key, text, imageKey});
    }
    void RemoveItem(const QString& key) override {
        if (selected == key) selected.clear();
        std::erase_if(items, [&](const Item& item) { return item.key == key; });
    }
    void ClearItems() override {
        items.clear();
        selected.clear();
    }
    QStringList ItemKeys() const override {
        QStringList keys;
        for (const Item& item : items) keys << item.key;
        return keys;
    }
    QString ItemText(const QString& key) const override {
        const Item* item = Find(key);
        return item ? item->text : QString();
    }
    void SetItemText(const QString& key, const QString& text) override {
        if (Item* item = Find(key)) item->text = text;
    }
    QString ItemImage(const QString& key) const override {
        const Item* item = Find(key);
        return item ? item->imageKey : QString();
    }
    void SetItemImage(const QString& key, const QString& imageKey) override {
        CheckSourceUnchanged();
        if (Item* item = Find(key)) item->imageKey = imageKey;
    }
    void SelectItem(const QString& key) override {
        if (Find(key)) selected = key;
        ++selectCalls;
    }
    QString SelectedKey() const override { return selected; }
    void SetImageSource(const EngineIconList* icons) override {
        CheckSourceUnchanged();
        source = icons;
        snapshot = Snapshot();
    }
    void ClearImage() override { ++clearImageCalls; }

    // What the item shows: the attached list's picture under its image key.
    QImage Shown(const QString& key) const {
        const Item* item = Find(key);
        if (!item || !source || item->imageKey.isEmpty()) return {};
        return source->Picture(item->imageKey);
    }
    void CheckSourceUnchanged() const {
        EXPECT_EQ(Snapshot(), snapshot) << "the icon list changed while attached";
    }

    std::vector<Item> items;
    QString selected;
    const EngineIconList* source = nullptr;
    int clearImageCalls = 0;
    int selectCalls = 0;
    QStringList snapshot;

private:
    QStringList Snapshot() const {
        QStringList state;
        if (!source) return state;
        for (int i = 1; i <= source->Count(); ++i) {
            state << source->Key(i) + ":" + QString::number(source->Picture(i).cacheKey());
        }
        return state;
    }
    const Item* Find(const QString& key) const {
        for (const Item& item : items) {
            if (item.key == key) return &item;
        }
        return nullptr;
    }
    Item* Find(const QString& key) { return const_cast<Item*>(std::as_const(*this).Find(key)); }
};

QString SolidIcon(QColor colour) {
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(colour);
    return PictureToBlob(image);
}

QRgb CentreOf(const QImage& image) {
    return image.isNull() ? 0 : image.convertToFormat(QImage::Format_RGB32).pixel(8, 8);
}

class EngineListsTest : public testing::Test {
protected:
    void SetUp() override {
        path = kvtest::TempHome::Current().StorePath();
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    }
    void OpenEmptyStore() {
        ASSERT_TRUE(store.CreateStore(path));
        ASSERT_TRUE(store.OpenStore(path));
    }
    void OpenDefaultStore() {
        CreateDefaultStore(store, path);
        ASSERT_TRUE(store.OpenStore(path));
    }
    void Attach() {
        lists.SetEngineListView(&engineList);
        lists.SetManagerListView(&managerList);
        lists.SetRefreshButtons([this] { ++refreshes; });
    }
    // An empty store given engine A with a red icon and B with a blue one; returns their IDs.
    std::pair<int, int> OpenWithRedAndBlueEngines() {
        OpenEmptyStore();
        Attach();
        return {lists.AddEngineRecord("A", "http://a.example/", "", false, SolidIcon(Qt::red), 1),
                lists.AddEngineRecord("B", "http://b.example/", "", false, SolidIcon(Qt::blue), 2)};
    }
    // The store's row for `id`, read after reopening the file.
    QVariant Stored(int id, const char* field) {
        EngineStore reopened;
        if (!reopened.OpenStore(path)) return {};
        Recordset& definitions = reopened.Definitions();
        if (!definitions.FindFirst(QStringLiteral("ID=%1").arg(id))) return {};
        return definitions.Value(QString::fromLatin1(field));
    }

    QString path;
    EngineStore store;
    EngineLists lists{store};
    FakeEngineListView engineList, managerList;
    int refreshes = 0;
};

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

    EXPECT_FALSE(icons.Add(1, "k2", red)) << "taken key";
    EXPECT_FALSE(icons.Add(5, "k9", red)) << "index past the end";
    EXPECT_FALSE(icons.Add(0, "k9", red)) << "index 0";
    EXPECT_FALSE(icons.Add(1, "", red)) << "empty key";
    EXPECT_FALSE(icons.Add(1, "k9", QImage())) << "no picture";
    EXPECT_EQ(icons.Count(), 3);

    EXPECT_TRUE(icons.Remove(1));
    EXPECT_FALSE(icons.Remove(3));
    EXPECT_EQ(icons.IndexOf("k1"), 0);
    EXPECT_TRUE(icons.Picture("k1").isNull());
    EXPECT_TRUE(icons.Picture(7).isNull());
    EXPECT_EQ(icons.IndexOf("k3"), 1);
}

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
    for (const char* key : {"k1", "k2", "k3"})
        ASSERT_TRUE(icons.Add(icons.Count() + 1, key, picture));
    expectKeys({"k1", "k2", "k3"});
    ASSERT_TRUE(icons.Add(2, "k4", picture));
    expectKeys({"k1", "k4", "k2", "k3"});
    ASSERT_TRUE(icons.Remove(1));
    expectKeys({"k4", "k2", "k3"});
    EXPECT_EQ(icons.IndexOf("k1"), 0);
    EXPECT_FALSE(icons.Add(4, "k2", picture)) << "a key is taken once";
    ASSERT_TRUE(icons.Add(4, "k5", picture));
    expectKeys({"k4", "k2", "k3", "k5"});
    icons.Clear();
    EXPECT_EQ(icons.IndexOf("k4"), 0);
}

TEST_F(EngineListsTest, LoadEngineIconsOnAnEmptyStoreLeavesTheListAlone) {
    OpenEmptyStore();
    QImage picture(16, 16, QImage::Format_RGB32);
    picture.fill(Qt::green);
    ASSERT_TRUE(lists.Icons().Add(1, "k99", picture));
    lists.LoadEngineIcons();
    EXPECT_EQ(lists.Icons().Count(), 1);
    EXPECT_EQ(lists.Icons().Key(1), "k99");
}

TEST_F(EngineListsTest, LoadEngineIconsTakesRowsWithReadableIconsInTableOrder) {
    OpenDefaultStore();
    DefaultEngine noIcon{"No icon", "http://a.example/?q=%^#*)(!*@^$*", "", false, "", 10};
    DefaultEngine badIcon{"Bad icon", "http://b.example/?q=%^#*)(!*@^$*", "", false, "AAAA", 11};
    ASSERT_TRUE(AddDefaultEngine(store, noIcon));
    ASSERT_TRUE(AddDefaultEngine(store, badIcon));
    lists.Icons().Add(1, "stale", QImage(4, 4, QImage::Format_RGB32));

    lists.LoadEngineIcons();

    QStringList expected;
    Recordset& definitions = store.Definitions();
    for (definitions.MoveFirst(); !definitions.IsEOF(); definitions.MoveNext()) {
        const QString icon = definitions.Value("Icon").toString();
        if (!icon.isEmpty() && icon != "AAAA")
            expected << EngineKey(definitions.Value("ID").toInt());
    }
    ASSERT_EQ(expected.size(), static_cast<qsizetype>(DefaultEngines().size()));
    ASSERT_EQ(lists.Icons().Count(), expected.size());
    for (int i = 1; i <= lists.Icons().Count(); ++i) {
        EXPECT_EQ(lists.Icons().Key(i), expected[i - 1]);
        EXPECT_EQ(lists.Icons().Picture(i).size(), QSize(16, 16));
    }
}

TEST_F(EngineListsTest, BindEngineIconsAttachesAndGivesEveryEngineWithAnIconItsImage) {
    OpenDefaultStore();
    Attach();
    const int withoutIcon =
        lists.AddEngineRecord("Plain", "http://p.example/?q=%^#*)(!*@^$*", "", false, "", 20);
    ASSERT_NE(withoutIcon, 0);
    // Fill both views as their windows would, without images.
    for (FakeEngineListView* view : {&engineList, &managerList}) {
        view->ClearItems();
        Recordset& definitions = store.Definitions();
        for (definitions.MoveFirst(); !definitions.IsEOF(); definitions.MoveNext()) {
            view->AddItem(EngineKey(definitions.Value("ID").toInt()),
                          definitions.Value("Name").toString(), {});
        }
    }
    lists.BindEngineIcons(nullptr);
    lists.LoadEngineIcons();
    lists.BindEngineIcons(&lists.Icons());
    engineList.clearImageCalls = 0;

    for (FakeEngineListView* view : {&engineList, &managerList}) {
        EXPECT_EQ(view->source, &lists.Icons());
        for (const auto& item : view->items) {
            if (item.key == EngineKey(withoutIcon)) {
                EXPECT_TRUE(item.imageKey.isEmpty());
            } else {
                EXPECT_EQ(item.imageKey, item.key);
                EXPECT_EQ(view->Shown(item.key).size(), QSize(16, 16)) << item.key.toStdString();
            }
        }
    }

    lists.BindEngineIcons(nullptr);
    EXPECT_EQ(engineList.source, nullptr);
    EXPECT_EQ(managerList.source, nullptr);
    EXPECT_EQ(engineList.clearImageCalls, 0);

    EngineIconList empty;
    lists.BindEngineIcons(&empty);
    EXPECT_EQ(engineList.source, nullptr) << "an empty icon list is not attached";
    EXPECT_EQ(engineList.clearImageCalls, 1);
}

TEST_F(EngineListsTest, AddEngineRecordWritesTheRowAndAppendsToBothLists) {
    OpenEmptyStore();
    Attach();
    const QString redIcon = SolidIcon(Qt::red);
    const int first =
        lists.AddEngineRecord("First", "http://f.example/?q=%^#*)(!*@^$*", "", false, redIcon, 1);
    ASSERT_NE(first, 0);
    const QString firstKey = EngineKey(first);
    EXPECT_EQ(engineList.selected, firstKey) << "the store's first engine is chosen";
    EXPECT_EQ(refreshes, 1);

    const int second =
        lists.AddEngineRecord("Second", "<html>%^#*)(!*@^$*</html>", "ZGF0YQ==", true, "", 2);
    ASSERT_NE(second, 0);
    EXPECT_NE(second, first);
    EXPECT_EQ(engineList.selected, firstKey) << "a later engine does not change the choice";
    EXPECT_EQ(engineList.selectCalls, 1);
    EXPECT_EQ(refreshes, 2);

    for (FakeEngineListView* view : {&engineList, &managerList}) {
        ASSERT_EQ(view->ItemKeys(), QStringList({firstKey, EngineKey(second)}));
        EXPECT_EQ(view->ItemText(firstKey), "First");
        EXPECT_EQ(view->ItemText(EngineKey(second)), "Second");
        EXPECT_EQ(CentreOf(view->Shown(firstKey)), QColor(Qt::red).rgb());
        EXPECT_TRUE(view->Shown(EngineKey(second)).isNull());
        EXPECT_EQ(view->source, &lists.Icons());
    }
    EXPECT_EQ(lists.Icons().Count(), 1);
    EXPECT_EQ(lists.Icons().Key(1), firstKey);

    EXPECT_EQ(Stored(second, "Name").toString(), "Second");
    EXPECT_EQ(Stored(second, "Data1").toString(), "<html>%^#*)(!*@^$*</html>");
    EXPECT_EQ(Stored(second, "Data2").toString(), "ZGF0YQ==");
    EXPECT_EQ(Stored(second, "PostMethod").toBool(), true);
    EXPECT_EQ(Stored(second, "Order").toInt(), 2);
    EXPECT_EQ(Stored(first, "Icon").toString(), redIcon);
}

TEST_F(EngineListsTest, AddEngineRecordWorksWithoutTheManagerList) {
    OpenEmptyStore();
    lists.SetEngineListView(&engineList);
    const int id =
        lists.AddEngineRecord("Only", "http://o.example/", "", false, SolidIcon(Qt::blue), 1);
    ASSERT_NE(id, 0);
    EXPECT_EQ(engineList.ItemKeys(), QStringList{EngineKey(id)});
    EXPECT_EQ(engineList.selected, EngineKey(id));
    EXPECT_EQ(CentreOf(engineList.Shown(EngineKey(id))), QColor(Qt::blue).rgb());
}

TEST_F(EngineListsTest, AddingWithTheNextOrderPutsTheEngineLastInStoreAndLists) {
    OpenEmptyStore();
    Attach();
    const int first = lists.AddEngineRecord("First", "http://f.example/", "", false, "", 7);
    const int next = lists.AddEngineRecordWithNextOrder("Next", "http://n.example/", "ZA==", true,
                                                        SolidIcon(Qt::green));
    ASSERT_NE(next, 0);
    EXPECT_EQ(Stored(next, "Order").toInt(), 8);
    EXPECT_EQ(Stored(next, "Data2").toString(), "ZA==");
    for (FakeEngineListView* view : {&engineList, &managerList}) {
        EXPECT_EQ(view->ItemKeys(), QStringList({EngineKey(first), EngineKey(next)}));
        EXPECT_EQ(CentreOf(view->Shown(EngineKey(next))), QColor(Qt::green).rgb());
    }
    EXPECT_EQ(refreshes, 2);
}

TEST_F(EngineListsTest, RefusedWritesLeaveListsAndIconsAsTheStoreIs) {
    OpenEmptyStore();
    Attach();
    const int id =
        lists.AddEngineRecord("Kept", "http://k.example/", "", false, SolidIcon(Qt::red), 1);
    ASSERT_NE(id, 0);
    const QString tooLong(kTextFieldSize + 1, 'n');

    EXPECT_EQ(
        lists.AddEngineRecord(tooLong, "http://x.example/", "", false, SolidIcon(Qt::blue), 2), 0);
    EXPECT_EQ(store.CountEngines(), 1);
    EXPECT_EQ(engineList.ItemCount(), 1);
    EXPECT_EQ(managerList.ItemCount(), 1);
    EXPECT_EQ(lists.Icons().Count(), 1);
    EXPECT_EQ(refreshes, 1);

    EXPECT_FALSE(
        lists.UpdateEngineRecord(id, tooLong, "http://x.example/", "", false, SolidIcon(Qt::blue)));
    EXPECT_EQ(engineList.ItemText(EngineKey(id)), "Kept");
    EXPECT_EQ(managerList.ItemText(EngineKey(id)), "Kept");
    EXPECT_EQ(CentreOf(engineList.Shown(EngineKey(id))), QColor(Qt::red).rgb());
    EXPECT_EQ(Stored(id, "Name").toString(), "Kept");

    // The cursor is usable again after a refused write.
    EXPECT_NE(lists.AddEngineRecord("Next", "http://n.example/", "", false, "", 2), 0);
}

TEST_F(EngineListsTest, UpdateEngineRecordKeepsTheImagePlaceAndOrder) {
    OpenDefaultStore();
    Attach();
    lists.LoadEngineIcons();
    ASSERT_GE(lists.Icons().Count(), 3);
    const QString key = lists.Icons().Key(2);
    const int id = EngineIdFromKey(key);
    const int order = Stored(id, "Order").toInt();
    for (FakeEngineListView* view : {&engineList, &managerList}) view->AddItem(key, "Old", {});
    managerList.SelectItem(key);
    lists.BindEngineIcons(&lists.Icons());

    const QString greenIcon = SolidIcon(Qt::green);
    ASSERT_TRUE(lists.UpdateEngineRecord(id, "Renamed", "http://r.example/?q=%^#*)(!*@^$*", "",
                                         true, greenIcon));
    EXPECT_EQ(lists.Icons().IndexOf(key), 2);
    EXPECT_EQ(lists.Icons().Count(), static_cast<int>(DefaultEngines().size()));
    for (FakeEngineListView* view : {&engineList, &managerList}) {
        EXPECT_EQ(view->ItemText(key), "Renamed");
        EXPECT_EQ(CentreOf(view->Shown(key)), QColor(Qt::green).rgb());
    }
    EXPECT_EQ(Stored(id, "Name").toString(), "Renamed");
    EXPECT_EQ(Stored(id, "Data1").toString(), "http://r.example/?q=%^#*)(!*@^$*");
    EXPECT_EQ(Stored(id, "PostMethod").toBool(), true);
    EXPECT_EQ(Stored(id, "Icon").toString(), greenIcon);
    EXPECT_EQ(Stored(id, "Order").toInt(), order);
    EXPECT_EQ(refreshes, 0);
}

TEST_F(EngineListsTest, UpdateEngineRecordWithoutIconHidesTheImageButKeepsIt) {
    const auto [a, b] = OpenWithRedAndBlueEngines();
    ASSERT_NE(a, 0);
    ASSERT_NE(b, 0);

    // B is not the chosen engine: no picture is cleared.
    ASSERT_TRUE(lists.UpdateEngineRecord(b, "B2", "http://b.example/", "", false, ""));
    EXPECT_EQ(engineList.clearImageCalls, 0);
    EXPECT_TRUE(lists.Icons().Contains(EngineKey(b)));
    for (FakeEngineListView* view : {&engineList, &managerList}) {
        EXPECT_TRUE(view->ItemImage(EngineKey(b)).isEmpty());
        EXPECT_TRUE(view->Shown(EngineKey(b)).isNull());
        EXPECT_EQ(view->ItemText(EngineKey(b)), "B2");
    }
    EXPECT_EQ(Stored(b, "Icon").toString(), "");

    // A is the chosen engine: its picture beside the list goes too.
    ASSERT_EQ(engineList.selected, EngineKey(a));
    ASSERT_TRUE(lists.UpdateEngineRecord(a, "A2", "http://a.example/", "", false, ""));
    EXPECT_EQ(engineList.clearImageCalls, 1);
    EXPECT_TRUE(engineList.Shown(EngineKey(a)).isNull());

    // A new icon for an engine without an image goes to the end.
    const int before = lists.Icons().Count();
    const int c = lists.AddEngineRecord("C", "http://c.example/", "", false, "", 3);
    ASSERT_TRUE(
        lists.UpdateEngineRecord(c, "C", "http://c.example/", "", false, SolidIcon(Qt::yellow)));
    EXPECT_EQ(lists.Icons().IndexOf(EngineKey(c)), before + 1);
    EXPECT_EQ(CentreOf(managerList.Shown(EngineKey(c))), QColor(Qt::yellow).rgb());
}

TEST_F(EngineListsTest, AnUnreadableIconKeepsThePictureTheEngineHad) {
    const auto [a, b] = OpenWithRedAndBlueEngines();
    ASSERT_NE(a, 0);
    ASSERT_NE(b, 0);
    const QString unreadable = QStringLiteral("AAAA");

    ASSERT_TRUE(lists.UpdateEngineRecord(a, "A2", "http://a.example/", "", false, unreadable));
    EXPECT_EQ(lists.Icons().IndexOf(EngineKey(a)), 1);
    for (FakeEngineListView* view : {&engineList, &managerList}) {
        EXPECT_EQ(CentreOf(view->Shown(EngineKey(a))), QColor(Qt::red).rgb());
        EXPECT_EQ(view->ItemText(EngineKey(a)), "A2");
    }
    EXPECT_EQ(Stored(a, "Icon").toString(), unreadable);

    // Reloading the list from the store keeps it too, and still reads the other icons.
    lists.BindEngineIcons(nullptr);
    lists.LoadEngineIcons();
    lists.BindEngineIcons(&lists.Icons());
    EXPECT_EQ(lists.Icons().Count(), 2);
    EXPECT_EQ(CentreOf(engineList.Shown(EngineKey(a))), QColor(Qt::red).rgb());
    EXPECT_EQ(CentreOf(engineList.Shown(EngineKey(b))), QColor(Qt::blue).rgb());

    // An engine that never had a picture gets none from an unreadable icon.
    const int c = lists.AddEngineRecord("C", "http://c.example/", "", false, unreadable, 3);
    ASSERT_NE(c, 0);
    EXPECT_FALSE(lists.Icons().Contains(EngineKey(c)));
    EXPECT_TRUE(managerList.Shown(EngineKey(c)).isNull());
}

TEST_F(EngineListsTest, UpdateEngineRecordOfAMissingIdChangesNothing) {
    OpenEmptyStore();
    Attach();
    const int id =
        lists.AddEngineRecord("A", "http://a.example/", "", false, SolidIcon(Qt::red), 1);
    const auto items = engineList.items;
    EXPECT_FALSE(lists.UpdateEngineRecord(id + 100, "Z", "http://z.example/", "", false, ""));
    EXPECT_EQ(engineList.ItemText(EngineKey(id)), "A");
    EXPECT_EQ(engineList.items.size(), items.size());
    EXPECT_EQ(engineList.source, &lists.Icons());
    EXPECT_EQ(store.CountEngines(), 1);
    EXPECT_EQ(Stored(id, "Name").toString(), "A");
}

}  // namespace
}  // namespace kv
