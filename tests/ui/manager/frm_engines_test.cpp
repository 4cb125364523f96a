/*
 * Exercises the search manager window against a real engine store created in a temporary home. The
 * engine model is shared by the manager and a Search box. ManagerTest puts rows straight into the
 * Definitions table and only then calls Open, which builds frmEngines and reloads it. The window
 * is given a recording editor and recording question, warning and information callbacks, so tests
 * check what was asked, stored and listed without any dialog. Model resets are counted so tests
 * can prove the lists followed row changes instead of being refilled. ManagerExchangeTest adds a
 * folder and a fixed path answer for the export, backup and restore menu items.
 */
#include "ui/manager/frm_engines.h"

#include "settings/settings_record.h"
#include "settings/settings_store.h"
#include "store/engine_keys.h"
#include "store/engine_keywords.h"
#include "store/engine_lists.h"
#include "store/engine_store.h"
#include "store/icon_conversions.h"
#include "support/engine_rows.h"
#include "support/temp_home.h"
#include "ui/manager/engine_editor.h"
#include "ui/manager/engine_tree_list.h"
#include "ui/message_box_answer.h"
#include "ui/search/search.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <climits>
#include <memory>
#include <vector>

namespace kv {
namespace {

// Records each Add request as a count and each Edit request by engine id, so tests can check which
// requests the manager sent without opening any editor window.
class FakeEditor : public EngineEditor {
public:
    void AddEngine() override { ++adds; }
    void EditEngine(int id) override { edited.push_back(id); }
    int adds = 0;
    std::vector<int> edited;
};

// Builds a 16 by 16 single-colour picture and converts it to the blob form that engine rows store
// icons in, giving a row a non-empty icon.
QString IconBlob(QColor colour) {
    QImage picture(16, 16, QImage::Format_RGB32);
    picture.fill(colour);
    return PictureToBlob(picture);
}

class ManagerTest : public testing::Test {
protected:
    // Each test creates and opens a fresh store at the temporary home's store path. The search box
    // is tied to the same engine model before any window exists, and from here on every model
    // reset increments resets.
    void SetUp() override {
        const QString path = kvtest::TempHome::Current().StorePath();
        ASSERT_TRUE(store.CreateStore(path));
        ASSERT_TRUE(store.OpenStore(path));
        settingsStore = std::make_unique<SettingsStore>(
            store, record, kvtest::TempHome::Current().ConfigHome() + "/Korvalen.conf");
        searchBox.SetEngines(&lists);
        QObject::connect(&lists, &QAbstractItemModel::modelReset, [this] { ++resets; });
    }

    // Writes the row directly into the Definitions table. A manager that is already open only sees
    // it after ReloadEngines, as the restore test does.
    int AddEngine(const QString& name, int order, const QString& icon = QString()) {
        return kvtest::AddEngineRow(store.Definitions(), {name, order, {}, false, icon});
    }

    // Opens the manager as start-up does, with the search box listing the engines in Order.
    void Open() {
        // Icons are read from the rows present now, so a test adds all its engines before calling
        // Open.
        lists.LoadEngineIcons();
        window = std::make_unique<frmEngines>(store, lists, record, *settingsStore);
        window->SetEngineEditor(&editor);
        window->SetEditedEngineId([this] { return editedId; });
        window->SetProgramState(&state);
        // With askTheDesktop false, questions and notices are recorded and Confirm returns answer,
        // so nothing blocks the test. With it true, the manager's own message boxes appear and
        // must be answered by the test.
        if (!askTheDesktop) {
            window->SetConfirm([this](const QString& text) {
                questions << text;
                return answer;
            });
            window->SetWarning([this](const QString& text) { warnings << text; });
            window->SetInformation([this](const QString& text) { information << text; });
        }
        window->ReloadEngines();
        // Counting restarts after the first fill, so an expectation of zero resets covers only
        // what happens after opening.
        resets = 0;
    }

    // Reads names in the search box's own key order; tests compare this order with the manager's.
    QStringList SearchBoxNames() const {
        QStringList names;
        for (const QString& key : searchBox.ItemKeys()) names << searchBox.ItemText(key);
        return names;
    }

    QStringList Names() const {
        QStringList names;
        for (const QString& key : window->List().ItemKeys()) names << window->List().ItemText(key);
        return names;
    }

    // Reads the row from the table itself, not through the model. FindFirst moves the Definitions
    // cursor, so Value reads the found row. A result of -1 means the row is gone.
    int StoredOrder(int id) {
        if (!store.Definitions().FindFirst("ID=" + QString::number(id))) return -1;
        return store.Definitions().Value("Order").toInt();
    }

    void Select(int id) { window->List().SelectItem(EngineKey(id)); }

    // Looks up a child by object name anywhere under the window. A missing name fails the test
    // through EXPECT_NE but still returns null, so callers that need the child follow it with
    // ASSERT_TRUE.
    template <typename T>
    T* Child(const char* name) const {
        T* child = window->findChild<T*>(QLatin1String(name));
        EXPECT_NE(child, nullptr) << name;
        return child;
    }

    // Edit, Remove, Move up, Move down: buttons and menu items agree, and this is their state.
    void ExpectEnabled(bool edit, bool remove, bool up, bool down) {
        // The i-th button and the i-th menu item stand for the same command and are both checked
        // against expected[i]. Add is required to be enabled whatever is selected.
        const char* buttons[] = {"isbEdit", "isbRemove", "isbMoveUp", "isbMoveDown"};
        const char* items[] = {"mnuSearchEdit", "mnuSearchRemove", "mnuSearchMoveUp",
                               "mnuSearchMoveDown"};
        const bool expected[] = {edit, remove, up, down};
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(Child<QToolButton>(buttons[i])->isEnabled(), expected[i]) << buttons[i];
            EXPECT_EQ(Child<QAction>(items[i])->isEnabled(), expected[i]) << items[i];
        }
        EXPECT_TRUE(Child<QToolButton>("isbAdd")->isEnabled());
        EXPECT_TRUE(Child<QAction>("mnuSearchAdd")->isEnabled());
    }

    EngineStore store;
    SettingsRecord record;
    std::unique_ptr<SettingsStore> settingsStore;
    // Built on the store, this model backs both the manager's list and searchBox, so a change made
    // through it reaches both.
    EngineLists lists{store};
    // The search box's engine list, showing the same model as the manager.
    Search searchBox;
    FakeEditor editor;
    std::unique_ptr<frmEngines> window;
    // Id the manager is told is open in the editor; 0 stands for none in the Remove and Restore
    // tests.
    int editedId = 0;
    // Its exiting flag decides whether close() really closes the manager or only hides it.
    kv::ProgramState state;
    // What the recorded Confirm callback returns; true answers Yes.
    bool answer = true;
    // Questions and warnings go to real message boxes instead of the lists below.
    bool askTheDesktop = false;
    // How often the model was filled again since Open: the lists follow its changes instead.
    int resets = 0;
    QStringList questions, warnings, information;
};

// Orders 7, 1 and 3 are listed as One, Three, Seven. The list follows Order, not insertion, and
// the gaps 2 and 4 to 6 leave no empty rows. An engine with an icon uses its own key as its image
// name and shows a decoration; One, without an icon, has neither.
TEST_F(ManagerTest, ListsEnginesByOrderSkippingGapsWithTheirIcons) {
    const int seven = AddEngine("Seven", 7, IconBlob(Qt::red));
    AddEngine("One", 1);
    const int three = AddEngine("Three", 3, IconBlob(Qt::blue));
    Open();

    EXPECT_EQ(Names(), QStringList({"One", "Three", "Seven"}));
    EXPECT_EQ(window->List().ItemImage(EngineKey(seven)), EngineKey(seven));
    EXPECT_TRUE(window->List().ItemImage(window->List().ItemKeys().first()).isEmpty());
    const QModelIndex item = window->lvwList()->IndexOf(EngineKey(three));
    ASSERT_TRUE(item.isValid());
    EXPECT_EQ(item.row(), 1);
    EXPECT_FALSE(item.data(Qt::DecorationRole).value<QIcon>().isNull());
    EXPECT_TRUE(window->lvwList()->model()->index(0, 0).data(Qt::DecorationRole).isNull());
    EXPECT_EQ(window->windowTitle(), "Search Manager");
    EXPECT_EQ(window->lvwList()->model()->headerData(0, Qt::Horizontal).toString(), "Name");
    EXPECT_EQ(window->lvwList()->header()->count(), 1);
}

// Equal Orders keep table order (A before B, both after C at 1). Orders 0 and -3 sort below 1, as
// -3, 0. A value near two billion sorts after 5000, and every row is still listed.
TEST_F(ManagerTest, ListingEndsAndShowsEveryRowWhenOrdersAreBroken) {
    struct Case {
        const char* what;
        std::vector<std::pair<QString, int>> rows;  // table order
        QStringList listed;
    };
    const std::vector<Case> cases = {
        {"shared Order", {{"A", 2}, {"B", 2}, {"C", 1}}, {"C", "A", "B"}},
        {"Order below 1", {{"A", 0}, {"B", -3}, {"C", 1}, {"D", 2}}, {"B", "A", "C", "D"}},
        {"huge gap", {{"A", 1}, {"B", 2000000000}, {"C", 5000}}, {"A", "C", "B"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The window is dropped first, then every row is deleted, restarting from the first row
        // after each Delete until the table is empty.
        window.reset();
        store.Definitions().MoveFirst();
        while (!store.Definitions().IsEOF()) {
            ASSERT_TRUE(store.Definitions().Delete());
            store.Definitions().MoveFirst();
        }
        for (const auto& [name, order] : c.rows) AddEngine(name, order);
        Open();
        EXPECT_EQ(Names(), c.listed);
    }
}

// The keywords field under the list edits the selected engine's keywords through the engine
// model, into the store's file; a row stored before keywords existed shows none.
TEST_F(ManagerTest, KeywordsFieldEditsTheSelectedEnginesKeywordsInTheStore) {
    // Shop is given the keyword s in data2 before opening; Wiki has none. Wiki's data1 is kept so
    // a later check can show that saving keywords leaves the address alone.
    const int wiki = AddEngine("Wiki", 1);
    const int shop = AddEngine("Shop", 2);
    const QString wikiAddress = store.Catalogue().Engine(wiki)->fields.data1;
    std::optional<EngineRecord> shopRow = store.Catalogue().Engine(shop);
    ASSERT_TRUE(shopRow);
    shopRow->fields.data2 = WithEngineKeywords(shopRow->fields.data2, {"s"});
    ASSERT_TRUE(store.Catalogue().Update(shop, shopRow->fields));
    Open();
    QSignalSpy changed(&lists, &QAbstractItemModel::dataChanged);

    QLineEdit* field = Child<QLineEdit>("txtKeywords");
    ASSERT_TRUE(field);
    // Nothing is selected after Open, so the field starts disabled.
    EXPECT_FALSE(field->isEnabled());
    Select(shop);
    EXPECT_TRUE(field->isEnabled());
    EXPECT_EQ(field->text(), "s");
    Select(wiki);
    EXPECT_EQ(field->text(), "");

    // Blanks separate; case and repeats are normalised; Shop's keyword stays Shop's.
    QTest::keyClicks(field, "W  wi s w");
    // "W  wi s w" becomes "w wi": lower-cased, doubled blanks dropped, the repeated w dropped, and
    // s refused because Shop owns it, with one warning naming both the keyword and Shop.
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(field->text(), "w wi");
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings[0].contains("\"s\" (Shop)")) << warnings[0].toStdString();
    // One dataChanged and no reset: the save reaches the model as a change to one row.
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(resets, 0);

    // A second store opened on the same file shows the change was written to disk, not only held
    // in memory.
    EngineStore reread;
    ASSERT_TRUE(reread.OpenStore(kvtest::TempHome::Current().StorePath()));
    const std::optional<EngineRecord> stored = reread.Catalogue().Engine(wiki);
    ASSERT_TRUE(stored);
    EXPECT_EQ(EngineKeywords(stored->fields.data2), (QStringList{"w", "wi"}));
    EXPECT_EQ(stored->fields.name, "Wiki");
    EXPECT_EQ(stored->fields.data1, wikiAddress);
    EXPECT_EQ(EngineKeywords(reread.Catalogue().Engine(shop)->fields.data2), QStringList{"s"});

    // A change made through the model elsewhere shows at once.
    std::optional<EngineRecord> wikiRow = store.Catalogue().Engine(wiki);
    // Keywords changed through the model's update call, not the field, appear in the field at once
    // without selecting the engine again.
    ASSERT_TRUE(lists.UpdateEngineRecord(wiki, "Wiki", wikiRow->fields.data1,
                                         WithEngineKeywords(wikiRow->fields.data2, {"x"}), false,
                                         QString()));
    EXPECT_EQ(field->text(), "x");

    // Typed but not yet confirmed keywords are kept when another engine gets selected.
    field->selectAll();
    // y replaces x without Return; moving the selection to Shop saves y for Wiki, and the field
    // then shows Shop's s.
    QTest::keyClicks(field, "y");
    Select(shop);
    EXPECT_EQ(field->text(), "s");
    EXPECT_EQ(EngineKeywords(store.Catalogue().Engine(wiki)->fields.data2), QStringList{"y"});

    // Emptied: the engine has none.
    field->selectAll();
    // Deleting all text and confirming stores an empty list. The warning count stays at 1, so an
    // empty list raises no warning.
    QTest::keyClick(field, Qt::Key_Delete);
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(EngineKeywords(store.Catalogue().Engine(shop)->fields.data2), QStringList{});
    EXPECT_EQ(warnings.size(), 1);
}

// With Orders 1, 2 and 5, moving Five up swaps its Order with Two's, giving Five 2 and Two 5,
// rather than renumbering the rows. The search box keeps Two selected and lists the same order as
// the manager.
TEST_F(ManagerTest, MoveUpAndDownSwapOrdersWithTheNearestEngineAcrossGaps) {
    const int one = AddEngine("One", 1);
    const int two = AddEngine("Two", 2);
    const int five = AddEngine("Five", 5);
    Open();
    searchBox.SelectItem(EngineKey(two));

    Select(five);
    window->MoveUp();
    EXPECT_EQ(Names(), QStringList({"One", "Five", "Two"}));
    EXPECT_EQ(StoredOrder(one), 1);
    EXPECT_EQ(StoredOrder(five), 2);
    EXPECT_EQ(StoredOrder(two), 5);
    EXPECT_EQ(window->List().SelectedKey(), EngineKey(five));
    EXPECT_EQ(searchBox.ItemKeys(), window->List().ItemKeys());
    EXPECT_EQ(searchBox.SelectedKey(), EngineKey(two)) << "the search box keeps its engine";

    window->MoveUp();
    EXPECT_EQ(Names(), QStringList({"Five", "One", "Two"}));
    EXPECT_EQ(StoredOrder(five), 1);
    // Five is now first, so Move up is disabled and Move down enabled.
    ExpectEnabled(true, true, false, true);

    // Two moves down undo both swaps, so Five is back at 5 and Two at 2.
    window->MoveDown();
    window->MoveDown();
    EXPECT_EQ(Names(), QStringList({"One", "Two", "Five"}));
    EXPECT_EQ(StoredOrder(five), 5);
    EXPECT_EQ(StoredOrder(two), 2);
    ExpectEnabled(true, true, true, false);

    // At the bottom, Move down changes nothing.
    window->MoveDown();
    // At the bottom the move changes nothing. Across all moves both lists followed the model
    // without a reset.
    EXPECT_EQ(Names(), QStringList({"One", "Two", "Five"}));
    EXPECT_EQ(searchBox.ItemKeys(), window->List().ItemKeys());
    EXPECT_EQ(resets, 0) << "the lists follow the moves without being filled again";
}

// The two triggers let the first Order update of a swap through and fail the second. The test
// checks that neither stored Order changes, both lists keep One, Two, and Two stays selected.
TEST_F(ManagerTest, AMoveTheStoreRefusesHalfWayChangesNeitherListNorOrders) {
    const int one = AddEngine("One", 1);
    const int two = AddEngine("Two", 2);
    Open();
    // Another program's trigger lets the first Order through and refuses the second.
    sqlite3* other = nullptr;
    // A second SQLite connection adds the triggers to the store's file and is closed before the
    // move is tried.
    ASSERT_EQ(sqlite3_open(QFile::encodeName(kvtest::TempHome::Current().StorePath()).constData(),
                           &other),
              SQLITE_OK);
    // refuse fails any Order update once Writes has a row; counter adds a row after every Order
    // update. Together they let exactly one update succeed.
    ASSERT_EQ(sqlite3_exec(other, R"(CREATE TABLE Writes (n INTEGER);
        CREATE TRIGGER refuse BEFORE UPDATE OF "Order" ON Definitions
        WHEN (SELECT count(*) FROM Writes) > 0 BEGIN SELECT RAISE(FAIL, 'refused'); END;
        CREATE TRIGGER counter AFTER UPDATE OF "Order" ON Definitions
        BEGIN INSERT INTO Writes VALUES (1); END;)",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(other);

    Select(two);
    window->MoveUp();
    EXPECT_EQ(Names(), QStringList({"One", "Two"}));
    EXPECT_EQ(StoredOrder(one), 1);
    EXPECT_EQ(StoredOrder(two), 2);
    EXPECT_EQ(searchBox.ItemKeys(), window->List().ItemKeys());
    EXPECT_EQ(window->List().SelectedKey(), EngineKey(two));
}

// Orders 3, 8 and 20 make First the top row, Middle an inner row and Last the bottom row; each
// position enables a different set of moves.
TEST_F(ManagerTest, ButtonsFollowTheSelection) {
    const int first = AddEngine("First", 3);
    const int middle = AddEngine("Middle", 8);
    const int last = AddEngine("Last", 20);
    Open();

    ExpectEnabled(false, false, false, false);
    // Disabled items do nothing through their shortcuts either.
    Child<QAction>("mnuSearchRemove")->trigger();
    // With nothing selected, the Remove and Edit items are disabled, so triggering them asks no
    // question and edits nothing.
    Child<QAction>("mnuSearchEdit")->trigger();
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_TRUE(editor.edited.empty());

    Select(first);
    ExpectEnabled(true, true, false, true);
    Select(middle);
    ExpectEnabled(true, true, true, true);
    Select(last);
    ExpectEnabled(true, true, true, false);

    // Clearing the selection disables every command but Add again.
    window->lvwList()->clearSelection();
    ExpectEnabled(false, false, false, false);
}

// With a single engine selected, Edit and Remove are enabled but neither move.
TEST_F(ManagerTest, OneEngineCannotMove) {
    const int only = AddEngine("Only", 4);
    Open();
    Select(only);
    ExpectEnabled(true, true, false, false);
}

// Each menu item's shortcut is compared as a parsed QKeySequence, so the text form only has to
// parse to the same keys.
TEST_F(ManagerTest, MenuShortcutsAndToolTips) {
    Open();
    const std::vector<std::pair<const char*, const char*>> shortcuts = {
        {"mnuFileClose", "Ctrl+Q"},    {"mnuSearchAdd", "Ctrl+A"},
        {"mnuSearchEdit", "Ctrl+E"},   {"mnuSearchRemove", "Ctrl+R"},
        {"mnuSearchMoveUp", "Ctrl+U"}, {"mnuSearchMoveDown", "Ctrl+J"},
    };
    for (const auto& [name, keys] : shortcuts)
        EXPECT_EQ(Child<QAction>(name)->shortcut(), QKeySequence(QString::fromLatin1(keys)))
            << name;
    EXPECT_EQ(Child<QToolButton>("isbAdd")->toolTip(), "Add new search");
    EXPECT_EQ(Child<QToolButton>("isbEdit")->toolTip(), "Edit search");
    EXPECT_EQ(Child<QToolButton>("isbRemove")->toolTip(), "Remove search");
    EXPECT_EQ(Child<QToolButton>("isbMoveUp")->toolTip(), "Move search up");
    EXPECT_EQ(Child<QToolButton>("isbMoveDown")->toolTip(), "Move search down");
}

// Declining leaves the store and the list untouched. Accepting deletes the row and drops it from
// both lists and from the icon list. Keep's icon stays under its key, nothing is selected, and the
// model is never reset.
TEST_F(ManagerTest, RemoveAsksAndTakesTheEngineOutOfStoreListsAndIcons) {
    const int keep = AddEngine("Keep", 1, IconBlob(Qt::green));
    const int gone = AddEngine("Gone", 2, IconBlob(Qt::red));
    Open();
    ASSERT_TRUE(lists.Icons().Contains(EngineKey(gone)));

    Select(gone);
    answer = false;
    window->Remove();
    EXPECT_EQ(questions, QStringList({"Are you sure you want to remove the 'Gone' engine?"}));
    EXPECT_EQ(Names(), QStringList({"Keep", "Gone"}));
    EXPECT_EQ(store.CountEngines(), 2);

    answer = true;
    window->Remove();
    EXPECT_EQ(store.CountEngines(), 1);
    EXPECT_FALSE(store.Definitions().FindFirst("ID=" + QString::number(gone)));
    EXPECT_EQ(Names(), QStringList({"Keep"}));
    EXPECT_EQ(searchBox.ItemKeys(), QStringList({EngineKey(keep)}));
    EXPECT_FALSE(lists.Icons().Contains(EngineKey(gone)));
    EXPECT_TRUE(lists.Icons().Contains(EngineKey(keep)));
    EXPECT_EQ(window->List().ItemImage(EngineKey(keep)), EngineKey(keep));
    ExpectEnabled(false, false, false, false);
    EXPECT_EQ(resets, 0);
}

// The engine name is HTML markup. The question box must use the Korvalen title and plain-text
// format, and its text must contain the raw name unchanged.
TEST_F(ManagerTest, RemoveAsksInABoxThatShowsTheNameAsItStands) {
    const QString name = "<img src=\"x.png\"><span style=\"color:red\">Red</span>";
    const int id = AddEngine(name, 1);
    askTheDesktop = true;
    Open();
    Select(id);

    const auto declined = kvtest::AnswerMessageBox([&] { window->Remove(); }, QMessageBox::No);
    ASSERT_TRUE(declined);
    EXPECT_EQ(declined->title, "Korvalen");
    EXPECT_EQ(declined->text, "Are you sure you want to remove the '" + name + "' engine?");
    EXPECT_EQ(declined->format, Qt::PlainText);
    EXPECT_EQ(store.CountEngines(), 1);

    ASSERT_TRUE(kvtest::AnswerMessageBox([&] { window->Remove(); }, QMessageBox::Yes));
    EXPECT_EQ(store.CountEngines(), 0);
}

// While editedId matches the selected engine, Remove only warns and asks nothing. Once it is 0,
// the same call asks once and deletes, leaving both lists empty and the search box with no
// selection.
TEST_F(ManagerTest, RemoveIsRefusedWhileTheEngineIsBeingEdited) {
    const int edited = AddEngine("Edited", 1);
    Open();
    editedId = edited;
    Select(edited);
    window->Remove();
    EXPECT_EQ(warnings, QStringList({"Cannot delete engine which is currently being edited!\r\n"
                                     "Please close the edit window first."}));
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_EQ(store.CountEngines(), 1);
    EXPECT_EQ(Names(), QStringList({"Edited"}));

    editedId = 0;
    window->Remove();
    EXPECT_EQ(questions.size(), 1);
    EXPECT_EQ(store.CountEngines(), 0);
    EXPECT_TRUE(Names().isEmpty());
    EXPECT_EQ(searchBox.ItemCount(), 0);
    EXPECT_TRUE(searchBox.SelectedKey().isEmpty());
}

// Orders 9, 4 and 2, with Chosen selected in the search box. Removing Chosen selects Low, the
// lowest Order left. Removing High afterwards leaves Low selected.
TEST_F(ManagerTest, RemovingTheSearchBoxEngineSelectsTheLowestOrder) {
    const int high = AddEngine("High", 9);
    const int low = AddEngine("Low", 4);
    const int chosen = AddEngine("Chosen", 2);
    Open();
    searchBox.SelectItem(EngineKey(chosen));
    Select(chosen);
    window->Remove();
    EXPECT_EQ(searchBox.ItemKeys(), QStringList({EngineKey(low), EngineKey(high)}));
    EXPECT_EQ(searchBox.SelectedKey(), EngineKey(low));

    // Removing another engine leaves the search box's choice alone.
    Select(high);
    window->Remove();
    EXPECT_EQ(searchBox.SelectedKey(), EngineKey(low));
}

// Edit with nothing selected sends nothing, while the Add menu item reaches the editor once.
TEST_F(ManagerTest, AddEditAndDoubleClickGoToTheEditor) {
    AddEngine("A", 1);
    const int b = AddEngine("B", 2);
    Open();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));

    window->Edit();  // nothing selected
    EXPECT_TRUE(editor.edited.empty());
    Child<QAction>("mnuSearchAdd")->trigger();
    EXPECT_EQ(editor.adds, 1);

    EngineTreeList* list = window->lvwList();
    const QPoint onB = list->visualRect(list->IndexOf(EngineKey(b))).center();
    ASSERT_EQ(list->indexAt(onB), list->IndexOf(EngineKey(b))) << onB.x() << "," << onB.y();
    // A real double click starts with a press; QTest's widget double click does not send one.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, onB);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, onB);
    EXPECT_EQ(editor.edited, std::vector<int>({b}));
    EXPECT_EQ(window->List().SelectedKey(), EngineKey(b));

    // Three pixels above the viewport's bottom lies below both rows. A double click there clears
    // the selection and asks for an Add, so adds becomes 2.
    const QPoint empty(5, list->viewport()->height() - 3);
    ASSERT_FALSE(list->indexAt(empty).isValid());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, empty);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, empty);
    EXPECT_EQ(editor.adds, 2);
    EXPECT_TRUE(window->List().SelectedKey().isEmpty());
    ExpectEnabled(false, false, false, false);

    // Without an editor these do nothing.
    window->SetEngineEditor(nullptr);
    // With the editor unset, Add and Edit leave the counts at 2 and 1.
    window->Add();
    Select(b);
    window->Edit();
    EXPECT_EQ(editor.adds, 2);
    EXPECT_EQ(editor.edited.size(), 1u);
}

// Esc in the list and close() both only hide the window, with close() returning false, until state
// is marked as exiting; then close() returns true.
TEST_F(ManagerTest, EscAndCloseHideUntilTheProgramExits) {
    AddEngine("A", 1);
    Open();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    QTest::keyClick(window->lvwList(), Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible());

    window->show();
    EXPECT_FALSE(window->close());
    EXPECT_FALSE(window->isVisible());

    window->show();
    state.SetExiting();
    EXPECT_TRUE(window->close());
}

TEST_F(ManagerTest, SizeIsSavedIntoTheStoreAndRestored) {
    Open();
    // The first size is the smallest that shows the window whole, never below the design's.
    EXPECT_EQ(window->size(), window->minimumSize());
    // Also at least the 209 by 225 design size.
    EXPECT_EQ(window->size().expandedTo(QSize(209, 225)), window->size());
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    // A resize goes into record at once and into the settings text the store keeps. A new window
    // opened afterwards takes that size.
    window->resize(300, 410);
    QCoreApplication::processEvents();
    EXPECT_EQ(record.frmEnginesWidth, 300);
    EXPECT_EQ(record.frmEnginesHeight, 410);
    SettingsRecord stored;
    SettingsStore::ReadSettingsText(store.ReadSettingsText(), stored);
    EXPECT_EQ(stored.frmEnginesWidth, 300);
    EXPECT_EQ(stored.frmEnginesHeight, 410);

    window.reset();
    Open();
    EXPECT_EQ(window->size(), QSize(300, 410));

    // A saved 0 keeps the first size.
    window.reset();
    // A saved width of 0 makes the whole saved size ignored, so the window starts at its minimum
    // size.
    record.frmEnginesWidth = 0;
    Open();
    EXPECT_EQ(window->size(), window->minimumSize());
}

TEST_F(ManagerTest, SavedSizesAreKeptOnTheScreenAndShowingSavesNothing) {
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    // The smallest size, which the window has at first.
    const QSize smallest;
    struct Case {
        int width;
        int height;
        QSize expected;
    };
    // INT_MAX is clamped to the primary screen's work area, per side, so INT_MAX by 300 gives the
    // work-area width and 300. A side below the minimum, negative, INT_MIN or 0 gives the minimum
    // size for the whole window. Showing keeps the size and a position inside the work area, and
    // leaves the record's values as they were set.
    const Case cases[] = {
        {INT_MAX, INT_MAX, work.size()},
        {INT_MAX, 300, QSize(work.width(), 300)},
        {100, 100, smallest},
        {INT_MIN, 300, smallest},
        {300, INT_MIN, smallest},
        {-1, -1, smallest},
        {0, 0, smallest},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        window.reset();
        record.frmEnginesWidth = c.width;
        record.frmEnginesHeight = c.height;
        Open();
        const QSize expected = c.expected.isValid() ? c.expected : window->minimumSize();
        EXPECT_EQ(window->size(), expected);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        EXPECT_EQ(window->size(), expected);
        EXPECT_TRUE(work.contains(window->pos())) << window->pos().x() << ", " << window->pos().y();
        EXPECT_EQ(record.frmEnginesWidth, c.width);
        EXPECT_EQ(record.frmEnginesHeight, c.height);
    }
}

}  // namespace
}  // namespace kv

namespace kv {
namespace {

// Adds an exchange folder under the temporary home, and a path chooser that records each question
// and answers with the one path given.
class ManagerExchangeTest : public ManagerTest {
protected:
    void SetUp() override {
        ManagerTest::SetUp();
        folder = kvtest::TempHome::Current().Root() + "/exchange";
        ASSERT_TRUE(QDir().mkpath(folder));
    }
    void Answer(const QString& path) {
        window->SetPathChooser([this, path](frmEngines::PathQuestion question) {
            asked.push_back(question);
            return path;
        });
    }
    void Trigger(const char* item) { Child<QAction>(item)->trigger(); }
    // An engine with a search address, which an export needs.
    int AddSearch(const QString& name, int order, const QString& icon = QString()) {
        return kvtest::AddEngineRow(store.Definitions(),
                                    {.name = name, .order = order, .icon = icon});
    }

    QString folder;
    std::vector<frmEngines::PathQuestion> asked;
};

// With Wiki selected, only Wiki.xml is written. With no selection every engine is exported, and
// the existing Wiki.xml makes the new file Wiki (2).xml instead of overwriting it. The message
// differs for one search and for several.
TEST_F(ManagerExchangeTest, ExportWritesTheSelectedEngineOrAllOfThem) {
    const int wiki = AddSearch("Wiki", 1, IconBlob(Qt::blue));
    AddSearch("News", 2);
    Open();
    Answer(folder);
    Select(wiki);
    Trigger("mnuFileExport");
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList({"Wiki.xml"}));
    window->lvwList()->clearSelection();
    Trigger("mnuFileExport");
    EXPECT_EQ(QDir(folder).entryList(QDir::Files, QDir::Name),
              QStringList({"News.xml", "Wiki (2).xml", "Wiki.xml"}));
    EXPECT_EQ(warnings, QStringList());
    // The user is told where the files went and how many there are.
    EXPECT_EQ(information, QStringList({"1 search was exported to " + folder + " as Wiki.xml.",
                                        "2 searches were exported to " + folder +
                                            ", one OpenSearch file each."}));
}

// The backup holds two engines; a third is added afterwards. Declining shows the question with
// both counts and changes nothing. Accepting replaces all three with the backup's two in both
// lists, and the search box selects the first.
TEST_F(ManagerExchangeTest, RestoreAsksThenReplacesEveryEngineAndRefreshesTheLists) {
    AddSearch("Wiki", 1, IconBlob(Qt::blue));
    AddSearch("News", 2);
    Open();
    const QString backup = folder + "/backup.json";
    Answer(backup);
    Trigger("mnuFileBackUp");
    ASSERT_TRUE(QFile::exists(backup));

    AddSearch("Later", 3);
    window->ReloadEngines();
    answer = false;
    Trigger("mnuFileRestore");
    ASSERT_EQ(questions.size(), 1);
    EXPECT_EQ(questions[0], "Replace all 3 searches with the 2 searches of the backup?");
    EXPECT_EQ(Names(), QStringList({"Wiki", "News", "Later"}));

    answer = true;
    Trigger("mnuFileRestore");
    EXPECT_EQ(warnings, QStringList());
    EXPECT_EQ(Names(), QStringList({"Wiki", "News"}));
    EXPECT_EQ(SearchBoxNames(), QStringList({"Wiki", "News"}));
    EXPECT_EQ(searchBox.SelectedKey(), searchBox.ItemKeys().value(0));
    // The restored engine's icon is listed under its new key.
    EXPECT_TRUE(lists.Icons().Contains(searchBox.ItemKeys().value(0)));
    // News had no icon when backed up, so it still has none.
    EXPECT_FALSE(lists.Icons().Contains(searchBox.ItemKeys().value(1)));
    EXPECT_FALSE(searchBox.ImageCombo()->itemIcon(0).isNull());
}

// A JSON file whose format is not a Korvalen backup gives one warning and no question. With
// editedId set, restore is refused before the path is asked, since asked stays at 1, and the list
// is unchanged.
TEST_F(ManagerExchangeTest, ABadBackupOrAnOpenEditorRestoresNothing) {
    AddSearch("Wiki", 1);
    Open();
    const QString damaged = folder + "/damaged.json";
    QFile file(damaged);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("{\"format\": \"something else\"}");
    file.close();
    Answer(damaged);
    Trigger("mnuFileRestore");
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings[0].startsWith("Nothing was restored. The file is not a Korvalen backup"));
    EXPECT_TRUE(questions.isEmpty());

    editedId = 1;
    Trigger("mnuFileRestore");
    ASSERT_EQ(warnings.size(), 2);
    EXPECT_TRUE(warnings[1].startsWith("Cannot restore searches while one is being edited."));
    EXPECT_EQ(asked.size(), 1u);
    EXPECT_EQ(Names(), QStringList({"Wiki"}));
}

}  // namespace
}  // namespace kv
