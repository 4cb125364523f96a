// Mouse events travel through the window, as real ones do, so grabs and press grabs apply.
#define QTEST_QPA_MOUSE_HANDLING

#include "ui/search/search.h"

#include "store/engine_keys.h"
#include "store/engine_lists.h"
#include "store/engine_store.h"
#include "store/icon_conversions.h"
#include "support/temp_home.h"
#include "ui/search/command_button_ex.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

namespace kv {
namespace {

QImage Solid(QColor colour) {
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

QRgb LogoCentre(const Search& search) {
    return search.Image().isNull() ? 0 : search.Image().pixel(8, 8);
}

// A window holding the search box (200 pixels wide) above another text field, showing the engine
// model of a real store with three engines: k1 (red) and k2 (blue) with icons, k3 without.
class SearchTest : public testing::Test {
protected:
    void SetUp() override {
        const QString path = kvtest::TempHome::Current().StorePath();
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
        ASSERT_TRUE(store.CreateStore(path));
        ASSERT_TRUE(store.OpenStore(path));
        host = std::make_unique<QWidget>();
        host->resize(260, 80);
        search = new Search(host.get());
        search->setGeometry(10, 10, 200, Search::kHeight);
        other = new QLineEdit(host.get());
        other->setGeometry(10, 40, 200, 22);
        search->SetEngines(&lists);
        ASSERT_EQ(Add("Red", 1, Qt::red), 1);
        ASSERT_EQ(Add("Blue", 2, Qt::blue), 2);
        ASSERT_EQ(Add("Plain", 3), 3);
        ASSERT_EQ(search->SelectedKey(), "k1");
        host->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
        host->activateWindow();
        search->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return search->TextBox()->hasFocus(); }));
    }
    void TearDown() override {
        if (search->IsListShown()) search->ImageCombo()->hidePopup();
        if (QWidget::mouseGrabber()) QWidget::mouseGrabber()->releaseMouse();
    }
    QWidget* ListWindow() const { return search->ImageCombo()->view()->window(); }
    // Adds an engine with the next Order; `colour` gives it a solid icon.
    int Add(const QString& name, int order, std::optional<QColor> colour = {}) {
        return lists.AddEngineRecord(name, "http://" + name + ".example/?q=%^#*)(!*@^$*", "", false,
                                     colour ? PictureToBlob(Solid(*colour)) : QString(), order);
    }
    bool SetIcon(int id, std::optional<QColor> colour) {
        const auto engine = store.Catalogue().Engine(id);
        return engine &&
               lists.UpdateEngineRecord(id, engine->fields.name, engine->fields.data1, "", false,
                                        colour ? PictureToBlob(Solid(*colour)) : "");
    }
    // Opens the list with the Down key and waits until it shows.
    void OpenWithDownKey() {
        QTest::keyClick(search->TextBox(), Qt::Key_Down);
        ASSERT_TRUE(QTest::qWaitFor([&] { return search->IsListShown(); }, 2000));
    }

    EngineStore store;
    EngineLists lists{store};
    std::unique_ptr<QWidget> host;
    Search* search = nullptr;
    QLineEdit* other = nullptr;
};

TEST_F(SearchTest, LayoutAtWidth200AndFixedHeight) {
    EXPECT_EQ(search->ImageCombo()->geometry(), QRect(0, 0, 144, 22));
    EXPECT_EQ(search->DropDownButton()->geometry(), QRect(128, 3, 16, 16));
    EXPECT_EQ(search->SearchButton()->geometry(), QRect(147, 3, 50, 16));
    EXPECT_EQ(search->TextBox()->geometry(), QRect(22, 5, 103, 15));
    EXPECT_EQ(search->Logo()->geometry(), QRect(3, 3, 16, 16));
    search->resize(200, 40);
    EXPECT_EQ(search->height(), 22);
    search->resize(300, 22);
    EXPECT_EQ(search->SearchButton()->geometry(), QRect(247, 3, 50, 16));
    EXPECT_EQ(search->TextBox()->width(), 300 - 56 - 16 - 25);
    // The frame hides the combo: what is drawn at the combo's place is the white frame.
    EXPECT_EQ(search->grab().toImage().pixelColor(60, 11), QColor(Qt::white));
}

TEST_F(SearchTest, EnterSearchesWithTheTypedTextAndTheChosenEngine) {
    QSignalSpy searches(search, &Search::DoSearch);
    QTest::keyClicks(search->TextBox(), "abc");
    QTest::keyClick(search->TextBox(), Qt::Key_Return);
    ASSERT_EQ(searches.count(), 1);
    EXPECT_EQ(searches[0][0].toString(), "abc");
    EXPECT_EQ(searches[0][1].toString(), "k1");
    EXPECT_EQ(search->Text(), "");

    // An empty field still raises the event, with an empty text.
    search->SelectItem("k3");
    QTest::keyClick(search->TextBox(), Qt::Key_Enter);
    ASSERT_EQ(searches.count(), 2);
    EXPECT_EQ(searches[1][0].toString(), "");
    EXPECT_EQ(searches[1][1].toString(), "k3");
}

TEST_F(SearchTest, SearchButtonActsAsEnterAndLeavesTheFocusInTheField) {
    QSignalSpy searches(search, &Search::DoSearch);
    QSignalSpy left(search, &Search::FocusLeft);
    search->SetText("keywords here");
    QTest::mouseMove(search->SearchButton(), QPoint(25, 8));
    QTest::mouseClick(search->SearchButton(), Qt::LeftButton, {}, QPoint(25, 8));
    ASSERT_EQ(searches.count(), 1);
    EXPECT_EQ(searches[0][0].toString(), "keywords here");
    EXPECT_EQ(search->Text(), "");
    EXPECT_TRUE(search->TextBox()->hasFocus());
    EXPECT_EQ(left.count(), 0);
}

TEST_F(SearchTest, EscapeIsReportedAndNothingIsSearched) {
    QSignalSpy searches(search, &Search::DoSearch);
    QSignalSpy escapes(search, &Search::EscapePressed);
    search->SetText("abc");
    QTest::keyClick(search->TextBox(), Qt::Key_Escape);
    EXPECT_EQ(escapes.count(), 1);
    EXPECT_EQ(searches.count(), 0);
    EXPECT_EQ(search->Text(), "abc");
}

TEST_F(SearchTest, UpChangesNothing) {
    search->SelectItem("k2");
    search->SetText("abc");
    search->TextBox()->setCursorPosition(1);
    QTest::keyClick(search->TextBox(), Qt::Key_Up);
    QTest::qWait(50);
    EXPECT_EQ(search->SelectedKey(), "k2");
    EXPECT_FALSE(search->IsListShown());
    EXPECT_EQ(search->Text(), "abc");
    EXPECT_EQ(search->TextBox()->cursorPosition(), 1);
}

TEST_F(SearchTest, DownOpensTheListBelowTheBoxAndAPickReturnsTheFocus) {
    QSignalSpy searches(search, &Search::DoSearch);
    OpenWithDownKey();
    const QRect list = ListWindow()->geometry();
    EXPECT_EQ(list.width(), 144);
    EXPECT_EQ(list.topLeft(), search->mapToGlobal(QPoint(0, Search::kHeight)));

    // Pick the next engine with the keyboard, as a user would.
    QTest::keyClick(search->ImageCombo()->view(), Qt::Key_Down);
    QTest::keyClick(search->ImageCombo()->view(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !search->IsListShown(); }, 2000));
    EXPECT_EQ(search->SelectedKey(), "k2");
    EXPECT_EQ(LogoCentre(*search), QColor(Qt::blue).rgb());
    EXPECT_TRUE(QTest::qWaitFor([&] { return search->TextBox()->hasFocus(); }, 1000));
    EXPECT_EQ(search->ImageCombo()->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(searches.count(), 0) << "Enter in the list picks, it does not search";
}

// The search window is built ahead and waits hidden, often for hours: its engine list is built
// only when first opened, and then shows the engines' pictures at their own 16 pixels.
TEST_F(SearchTest, TheListIsBuiltWhenFirstOpenedWithSixteenPixelPictures) {
    QComboBox* combo = search->ImageCombo();
    EXPECT_TRUE(combo->findChildren<QAbstractItemView*>().isEmpty());
    EXPECT_FALSE(search->IsListShown());
    EXPECT_TRUE(combo->findChildren<QAbstractItemView*>().isEmpty()) << "asking built the list";
    EXPECT_EQ(combo->iconSize(), QSize(16, 16));

    // A row under the pointer is highlighted, and its picture with it.
    QCursor::setPos(host->mapToGlobal(QPoint(255, 75)));
    OpenWithDownKey();
    EXPECT_EQ(combo->findChildren<QAbstractItemView*>().size(), 1);
    const QImage list = combo->view()->grab().toImage();
    // The second row's picture, which is neither the current row nor under the pointer.
    int blue = 0;
    for (int y = 0; y < list.height(); ++y) {
        for (int x = 0; x < list.width(); ++x) blue += list.pixel(x, y) == QColor(Qt::blue).rgb();
    }
    EXPECT_EQ(blue, 16 * 16);
}

TEST_F(SearchTest, EscapeClosesTheListAndTheFocusComesBack) {
    OpenWithDownKey();
    QTest::keyClick(search->ImageCombo()->view(), Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !search->IsListShown(); }, 2000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return search->TextBox()->hasFocus(); }, 1000));
    EXPECT_EQ(search->SelectedKey(), "k1");
}

TEST_F(SearchTest, DropDownButtonOpensTheList) {
    QTest::mouseMove(search->DropDownButton(), QPoint(8, 8));
    QTest::mouseClick(search->DropDownButton(), Qt::LeftButton, {}, QPoint(8, 8));
    ASSERT_TRUE(QTest::qWaitFor([&] { return search->IsListShown(); }, 2000));
    EXPECT_EQ(search->DropDownButton()->State(), CommandButtonEx::Normal);
    EXPECT_FALSE(search->DropDownButton()->HasCapture());
}

TEST_F(SearchTest, LogoFollowsTheChosenEngine) {
    EXPECT_EQ(LogoCentre(*search), QColor(Qt::red).rgb());
    search->SelectItem("k2");
    EXPECT_EQ(LogoCentre(*search), QColor(Qt::blue).rgb());
    EXPECT_EQ(search->Logo()->grab().toImage().pixelColor(8, 8), QColor(Qt::blue));
    // Another part choosing an engine without an icon leaves the logo as it was...
    search->SelectItem("k3");
    EXPECT_EQ(LogoCentre(*search), QColor(Qt::blue).rgb());
    // ...while the user picking it empties the logo.
    search->SelectItem("k1");
    emit search->ImageCombo()->activated(2);
    EXPECT_TRUE(search->Image().isNull());
    // A new picture for the chosen engine shows at once; another engine's does not.
    search->SelectItem("k2");
    ASSERT_TRUE(SetIcon(2, Qt::green));
    EXPECT_EQ(LogoCentre(*search), QColor(Qt::green).rgb());
    ASSERT_TRUE(SetIcon(1, Qt::yellow));
    EXPECT_EQ(LogoCentre(*search), QColor(Qt::green).rgb());
    // The chosen engine losing its icon takes it off the logo.
    ASSERT_TRUE(SetIcon(2, std::nullopt));
    EXPECT_TRUE(search->Image().isNull());
}

TEST_F(SearchTest, TabNeverLandsOnTheClosedEngineList) {
    QTest::keyClick(search->TextBox(), Qt::Key_Tab);
    EXPECT_TRUE(other->hasFocus());
    QTest::keyClick(other, Qt::Key_Backtab);
    EXPECT_TRUE(search->TextBox()->hasFocus());
    EXPECT_FALSE(search->ImageCombo()->hasFocus());
}

TEST_F(SearchTest, FocusGoesToTheFieldWithItsTextSelected) {
    search->SetText("select me");
    other->setFocus();
    QSignalSpy left(search, &Search::FocusLeft);
    search->setFocus();
    EXPECT_TRUE(search->TextBox()->hasFocus());
    EXPECT_EQ(search->TextBox()->selectedText(), "select me");
    other->setFocus();
    EXPECT_EQ(left.count(), 1);
    // A click on the frame's empty part sends the focus to the field too.
    QTest::mouseClick(search, Qt::LeftButton, {}, QPoint(5, 20));
    EXPECT_TRUE(search->TextBox()->hasFocus());
}

TEST_F(SearchTest, ListClosingOverTheSearchButtonShowsItsHoverPicture) {
    OpenWithDownKey();
    QCursor::setPos(search->SearchButton()->mapToGlobal(QPoint(25, 8)));
    if (QCursor::pos() != search->SearchButton()->mapToGlobal(QPoint(25, 8))) {
        GTEST_SKIP() << "this platform does not let the pointer be placed";
    }
    QTest::keyClick(search->ImageCombo()->view(), Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return search->TextBox()->hasFocus(); }, 2000));
    EXPECT_EQ(search->SearchButton()->State(), CommandButtonEx::Hover);
    EXPECT_EQ(search->DropDownButton()->State(), CommandButtonEx::Normal);
}

TEST_F(SearchTest, TheListFollowsTheModelsAddsChangesMovesAndRemovals) {
    const int late = Add("Late", 4, Qt::green);
    EXPECT_EQ(search->ItemKeys(), QStringList({"k1", "k2", "k3", "k4"}));
    EXPECT_EQ(search->SelectedKey(), "k1") << "adding does not change the choice";
    EXPECT_EQ(search->ItemImage("k4"), "k4");
    EXPECT_FALSE(search->ImageCombo()->itemIcon(3).isNull());
    ASSERT_TRUE(lists.UpdateEngineRecord(late, "Later", "http://l.example/", "", false, ""));
    EXPECT_EQ(search->ItemText("k4"), "Later");
    EXPECT_EQ(search->ItemImage("k4"), "");
    EXPECT_TRUE(search->ImageCombo()->itemIcon(3).isNull());
    EXPECT_FALSE(search->ImageCombo()->itemIcon(0).isNull());

    // A move keeps the choice and the logo.
    search->SelectItem("k2");
    ASSERT_EQ(lists.MoveEngine(2, EngineCatalogue::Direction::Up), 1);
    EXPECT_EQ(search->ItemKeys(), QStringList({"k2", "k1", "k3", "k4"}));
    EXPECT_EQ(search->SelectedKey(), "k2");
    EXPECT_EQ(search->ImageCombo()->currentText(), "Blue");
    EXPECT_EQ(LogoCentre(*search), QColor(Qt::blue).rgb());

    // Removing another engine keeps the choice; removing the chosen one chooses the first.
    ASSERT_TRUE(lists.RemoveEngineRecord(3));
    EXPECT_EQ(search->SelectedKey(), "k2");
    search->SelectItem("k1");
    ASSERT_TRUE(lists.RemoveEngineRecord(1));
    EXPECT_EQ(search->SelectedKey(), "k2");
    EXPECT_EQ(LogoCentre(*search), QColor(Qt::blue).rgb());
    EXPECT_EQ(search->ItemCount(), 2);
    // k4 shows no picture (its icon was emptied; its image is kept, unseen): the logo stays.
    ASSERT_TRUE(lists.RemoveEngineRecord(2));
    EXPECT_EQ(search->SelectedKey(), "k4");
    EXPECT_EQ(LogoCentre(*search), QColor(Qt::blue).rgb());
    ASSERT_TRUE(lists.RemoveEngineRecord(late));
    EXPECT_EQ(search->SelectedKey(), "");
    EXPECT_EQ(search->ItemCount(), 0);

    // The first engine added to the empty list is chosen.
    Add("Again", 1, Qt::red);
    EXPECT_EQ(search->SelectedKey(), "k5");
    EXPECT_EQ(LogoCentre(*search), QColor(Qt::red).rgb());
}

TEST_F(SearchTest, AnotherPartChoosingAnEngineWithoutAPictureKeepsTheLogo) {
    // The chosen engine goes and the first one, without an icon, is chosen.
    ASSERT_EQ(lists.MoveEngine(3, EngineCatalogue::Direction::Up), 2);
    ASSERT_EQ(lists.MoveEngine(3, EngineCatalogue::Direction::Up), 1);
    ASSERT_EQ(search->ItemKeys(), QStringList({"k3", "k1", "k2"}));
    search->SelectItem("k2");
    ASSERT_TRUE(lists.RemoveEngineRecord(2));
    EXPECT_EQ(search->SelectedKey(), "k3");
    EXPECT_EQ(LogoCentre(*search), QColor(Qt::blue).rgb());
}

TEST_F(SearchTest, TheLogoIsClearedWhenNoEngineHasAPictureAnyMore) {
    ASSERT_TRUE(lists.RemoveEngineRecord(2));
    EXPECT_EQ(LogoCentre(*search), QColor(Qt::red).rgb());
    ASSERT_TRUE(lists.RemoveEngineRecord(1));
    EXPECT_EQ(search->SelectedKey(), "k3");
    EXPECT_TRUE(search->Image().isNull());
}

TEST_F(SearchTest, AResetChoosesTheFirstEngineAndADetachedListIsEmpty) {
    search->SelectItem("k3");
    // Every engine changes at once, as a restore does.
    ASSERT_TRUE(store.Catalogue().ReplaceAll(
        {{0, 7, {"Seven", "http://7.example/", "", false, PictureToBlob(Solid(Qt::green))}},
         {0, 6, {"Six", "http://6.example/", "", false, ""}}}));
    lists.ReloadAll();
    ASSERT_EQ(search->ItemCount(), 2);
    EXPECT_EQ(search->ItemText(search->ItemKeys()[0]), "Six");
    EXPECT_EQ(search->ItemText(search->ItemKeys()[1]), "Seven");
    EXPECT_EQ(search->SelectedKey(), search->ItemKeys()[0]);
    EXPECT_EQ(LogoCentre(*search), QColor(Qt::red).rgb()) << "Six has no icon: the logo stays";
    EXPECT_FALSE(search->ImageCombo()->itemIcon(1).isNull());

    search->SetEngines(nullptr);
    EXPECT_EQ(search->ItemCount(), 0);
    EXPECT_EQ(search->SelectedKey(), "");
    lists.ReloadAll();
    EXPECT_EQ(search->ItemCount(), 0);
}

// The search box as the engine list of the engine-list upkeep, on a real store.
TEST(SearchEngineListsTest, FirstAddedEngineIsChosenAndShowsItsIcon) {
    const QString path = kvtest::TempHome::Current().StorePath();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    EngineStore store;
    ASSERT_TRUE(store.CreateStore(path));
    ASSERT_TRUE(store.OpenStore(path));
    EngineLists lists(store);
    Search search;
    search.SetEngines(&lists);

    const int first = lists.AddEngineRecord("One", "http://one.example/?q=%^#*)(!*@^$*", "", false,
                                            PictureToBlob(Solid(Qt::red)), 1);
    const int second = lists.AddEngineRecord("Two", "http://two.example/?q=%^#*)(!*@^$*", "", false,
                                             PictureToBlob(Solid(Qt::blue)), 2);
    ASSERT_NE(first, 0);
    ASSERT_NE(second, 0);
    EXPECT_EQ(search.ItemKeys(), QStringList({EngineKey(first), EngineKey(second)}));
    EXPECT_EQ(search.SelectedKey(), EngineKey(first));
    EXPECT_EQ(LogoCentre(search), QColor(Qt::red).rgb());
    EXPECT_FALSE(search.ImageCombo()->itemIcon(1).isNull());

    // An import into the emptied store: its first engine is chosen, with its picture.
    ASSERT_TRUE(lists.RemoveEngineRecord(second));
    ASSERT_TRUE(lists.RemoveEngineRecord(first));
    ASSERT_EQ(search.SelectedKey(), "");
    const std::vector<int> imported = lists.AddEngineRecordsWithNextOrders(
        {{"Green", "http://g.example/?q=%^#*)(!*@^$*", "", false, PictureToBlob(Solid(Qt::green))},
         {"Plain", "http://p.example/?q=%^#*)(!*@^$*", "", false, ""}});
    ASSERT_EQ(imported.size(), 2u);
    EXPECT_EQ(search.SelectedKey(), EngineKey(imported[0]));
    EXPECT_EQ(LogoCentre(search), QColor(Qt::green).rgb());
}

TEST(SearchEngineListsTest, AnEngineLosingItsIconWhileChosenClearsTheLogo) {
    const QString path = kvtest::TempHome::Current().StorePath();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    EngineStore store;
    ASSERT_TRUE(store.CreateStore(path));
    ASSERT_TRUE(store.OpenStore(path));
    EngineLists lists(store);
    Search search;
    search.SetEngines(&lists);
    const int first = lists.AddEngineRecord("One", "http://one.example/?q=%^#*)(!*@^$*", "", false,
                                            PictureToBlob(Solid(Qt::red)), 1);
    ASSERT_NE(first, 0);
    ASSERT_TRUE(lists.UpdateEngineRecord(first, "Uno", "http://one.example/?q=%^#*)(!*@^$*", "",
                                         false, ""));
    EXPECT_EQ(search.ItemText(EngineKey(first)), "Uno");
    EXPECT_TRUE(search.Image().isNull()) << "the chosen engine lost its icon";
    EXPECT_TRUE(search.ImageCombo()->itemIcon(0).isNull());
}

}  // namespace
}  // namespace kv
