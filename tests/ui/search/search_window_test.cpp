#include "ui/search/search_window_fixture.h"

#include "store/icon_conversions.h"
#include "ui/search/search_grip.h"

#include <QApplication>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QSignalSpy>
#include <QTimer>

#include <climits>
#include <cmath>
#include <vector>

namespace kv {
namespace {

using kvtest::SearchWindowTest;

// Counts the show events a widget receives.
class ShowCounter : public QObject {
public:
    int shows = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Show) ++shows;
        return false;
    }
};

QRect WorkRect() {
    return QGuiApplication::primaryScreen()->availableGeometry();
}

QString IconBlob() {
    QImage picture(16, 16, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    return PictureToBlob(picture);
}

TEST_F(SearchWindowTest, ShowMeTwiceShowsOnceAndKeepsTheTypedText) {
    AddEngine("Alpha", 1);
    Open();
    ShowCounter counter;
    window->installEventFilter(&counter);

    window->ShowMe();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    EXPECT_TRUE(window->SearchShown());
    QTest::keyClicks(TextBox(), "kittens");
    ASSERT_EQ(window->SearchBox()->Text(), "kittens");

    window->ShowMe();
    EXPECT_EQ(counter.shows, 1);
    EXPECT_EQ(window->SearchBox()->Text(), "kittens");
    EXPECT_TRUE(window->isVisible());
    window->removeEventFilter(&counter);
}

TEST_F(SearchWindowTest, ShowMeEmptiesTheBoxButKeepsTheChosenEngine) {
    AddEngine("Alpha", 1);
    const int beta = AddEngine("Beta", 2);
    Open();
    window->SearchBox()->SelectItem(EngineKey(beta));
    window->SearchBox()->SetText("left over");
    window->ShowMe();
    EXPECT_EQ(window->SearchBox()->Text(), "");
    EXPECT_EQ(window->SearchBox()->SelectedKey(), EngineKey(beta));
}

TEST_F(SearchWindowTest, HideMeFadesOverTwentySixTicksAndThenHides) {
    AddEngine("Alpha", 1);
    Open();
    QList<QTimer*> timers = window->findChildren<QTimer*>(Qt::FindDirectChildrenOnly);
    timers.removeIf(
        [](const QTimer* timer) { return timer->interval() != frmSearch::kFadeIntervalMs; });
    ASSERT_EQ(timers.size(), 1);
    window->ShowMe();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));

    struct Tick {
        bool visible;
        int fadeAlpha;
        double opacity;
    };
    std::vector<Tick> ticks;
    // Connected after the window's own handler, so each record sees the tick's outcome.
    QObject::connect(timers[0], &QTimer::timeout, window.get(), [&] {
        ticks.push_back({window->isVisible(), window->FadeAlpha(), window->windowOpacity()});
    });
    QSignalSpy fadedOut(window.get(), &frmSearch::FadedOut);

    window->HideMe();
    EXPECT_FALSE(window->SearchShown());
    EXPECT_TRUE(window->IsFading());
    EXPECT_TRUE(window->isVisible());
    window->HideMe();  // already fading: nothing starts over

    ASSERT_TRUE(fadedOut.wait(10000));
    EXPECT_EQ(fadedOut.count(), 1);
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(window->IsFading());
    ASSERT_EQ(ticks.size(), 26u);
    for (size_t i = 0; i + 1 < ticks.size(); ++i) {
        const int applied = 255 - 10 * static_cast<int>(i);
        EXPECT_TRUE(ticks[i].visible) << i;
        EXPECT_EQ(ticks[i].fadeAlpha, applied - 10) << i;
        EXPECT_LE(std::abs(ticks[i].opacity * 255 - applied), 1.0) << i;
    }
    // The tick that applies 5 hides the window.
    EXPECT_FALSE(ticks.back().visible);
    EXPECT_EQ(ticks.back().fadeAlpha, 255);
}

TEST_F(SearchWindowTest, ShowMeDuringTheFadeStopsItAndIsOpaqueAgain) {
    AddEngine("Alpha", 1);
    Open();
    window->ShowMe();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    QSignalSpy fadedOut(window.get(), &frmSearch::FadedOut);
    window->HideMe();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->FadeAlpha() <= 195; }, 5000));
    ASSERT_TRUE(window->isVisible());
    ASSERT_LT(window->windowOpacity(), 0.9);

    window->ShowMe();
    EXPECT_TRUE(window->SearchShown());
    EXPECT_FALSE(window->IsFading());
    EXPECT_DOUBLE_EQ(window->windowOpacity(), 1.0);
    // Longer than a whole fade: the window stays.
    QTest::qWait(500);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(fadedOut.count(), 0);
    EXPECT_DOUBLE_EQ(window->windowOpacity(), 1.0);
}

TEST_F(SearchWindowTest, EscapeInTheBoxHidesWithoutSearching) {
    AddEngine("Alpha", 1);
    Open();
    window->ShowMe();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    QSignalSpy fadedOut(window.get(), &frmSearch::FadedOut);
    QTest::keyClicks(TextBox(), "kittens");
    QTest::keyClick(TextBox(), Qt::Key_Escape);
    EXPECT_FALSE(window->SearchShown());
    EXPECT_TRUE(window->IsFading());
    ASSERT_TRUE(fadedOut.wait(10000));
    EXPECT_TRUE(launcher.targets.isEmpty());
}

// While a key grab ends X may hand the focus back to the window that had it for an instant;
// the strip hides only when another window keeps the focus.
TEST_F(SearchWindowTest, OnlyALastingLossOfActivationHidesTheWindow) {
    AddEngine("Alpha", 1);
    Open();
    // The other window takes the keyboard focus too, so the keyword field loses it.
    QLineEdit other;
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
    window->ShowMe();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    ASSERT_TRUE(TextBox()->hasFocus());

    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return other.hasFocus(); }, 5000));
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    QTest::qWait(4 * frmSearch::kDeactivationSettleMs);
    EXPECT_TRUE(window->SearchShown());
    EXPECT_FALSE(window->IsFading());

    QSignalSpy fadedOut(window.get(), &frmSearch::FadedOut);
    other.activateWindow();
    ASSERT_TRUE(fadedOut.wait(10000));
    EXPECT_FALSE(window->SearchShown());
    EXPECT_FALSE(window->isVisible());
}

TEST_F(SearchWindowTest, EnterWithoutKeywordsOnlyHides) {
    AddEngine("Alpha", 1);
    Open();
    window->ShowMe();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    QSignalSpy fadedOut(window.get(), &frmSearch::FadedOut);
    QTest::keyClick(TextBox(), Qt::Key_Return);
    EXPECT_FALSE(window->SearchShown());
    ASSERT_TRUE(fadedOut.wait(10000));
    EXPECT_TRUE(launcher.targets.isEmpty());
    EXPECT_TRUE(warnings.isEmpty());
}

TEST_F(SearchWindowTest, EnterOpensTheChosenEnginesAddressWithTheKeywordsEncoded) {
    AddEngine("Alpha", 1, "http://127.0.0.1/alpha?q=%^#*)(!*@^$*");
    const int beta = AddEngine("Beta", 2, "http://127.0.0.1/beta?q=%^#*)(!*@^$*&lang=en");
    Open();
    window->ShowMe();
    window->SearchBox()->SelectItem(EngineKey(beta));
    window->SearchBox()->SetText(QString::fromUtf8("a b&\xC3\xA9"));
    QTest::keyClick(TextBox(), Qt::Key_Return);

    EXPECT_EQ(launcher.targets, QStringList{"http://127.0.0.1/beta?q=%61%20%62%26%C3%A9&lang=en"});
    EXPECT_FALSE(window->SearchShown());
    EXPECT_TRUE(failures.isEmpty());
}

TEST_F(SearchWindowTest, APostEngineGetsItsPageWithTheKeywords) {
    const int id = AddEngine("Poster", 1,
                             "<html><body onload=\"document.f.submit()\"><form name=f method=post "
                             "action=\"http://127.0.0.1/find\"><input name=q "
                             "value=\"%^#*)(!*@^$*\"></form></body></html>",
                             true);
    Open();
    window->ShowMe();
    ASSERT_EQ(window->SearchBox()->SelectedKey(), EngineKey(id));
    window->SearchBox()->SetText("blue whales");
    QTest::keyClick(TextBox(), Qt::Key_Return);

    ASSERT_EQ(launcher.targets.size(), 1);
    const QString page = launcher.targets[0];
    EXPECT_TRUE(page.endsWith(".html")) << page.toStdString();
    EXPECT_EQ(dispatcher.PendingPages(), 1);
    QFile file(page);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << page.toStdString();
    const QByteArray content = file.readAll();
    EXPECT_TRUE(content.contains("value=\"blue whales\"")) << content.constData();
    EXPECT_TRUE(content.contains("action=\"http://127.0.0.1/find\""));
}

TEST_F(SearchWindowTest, AFailedLaunchIsReportedAndARemovedEngineIsNotSearched) {
    AddEngine("Alpha", 1, "http://127.0.0.1/alpha?q=%^#*)(!*@^$*");
    const int beta = AddEngine("Beta", 2, "http://127.0.0.1/beta?q=%^#*)(!*@^$*");
    Open();

    launcher.succeed = false;
    window->ShowMe();
    window->SearchBox()->SetText("owls");
    QTest::keyClick(TextBox(), Qt::Key_Return);
    EXPECT_EQ(launcher.targets, QStringList{"http://127.0.0.1/alpha?q=%6F%77%6C%73"});
    EXPECT_EQ(failures, QStringList{"No browser could be started."});

    // Beta's row goes away while the list still offers it: no other row's address is opened.
    launcher.succeed = true;
    launcher.targets.clear();
    ASSERT_TRUE(store.Definitions().FindFirst(QString("ID=%1").arg(beta)));
    ASSERT_TRUE(store.Definitions().Delete());
    window->ShowMe();
    window->SearchBox()->SelectItem(EngineKey(beta));
    window->SearchBox()->SetText("owls");
    QTest::keyClick(TextBox(), Qt::Key_Return);
    EXPECT_TRUE(launcher.targets.isEmpty()) << launcher.targets.join(' ').toStdString();
    EXPECT_FALSE(window->SearchShown());
}

TEST_F(SearchWindowTest, WithoutEnginesEnterWarnsAndOpensTheSearchManager) {
    Open();
    window->ShowMe();
    window->SearchBox()->SetText("kittens");
    QTest::keyClick(TextBox(), Qt::Key_Return);

    EXPECT_EQ(warnings, QStringList{"Korvalen|Please add some search engine definitions."});
    EXPECT_EQ(manageSearchesRuns, 1);
    EXPECT_TRUE(launcher.targets.isEmpty());
    // This path does not hide the window itself.
    EXPECT_TRUE(window->SearchShown());
}

TEST_F(SearchWindowTest, ReloadListsByOrderAndSelectsTheLowest) {
    // Written in another order than they are listed.
    const int five = AddEngine("Five", 5);
    const int one = AddEngine("One", 1, "http://127.0.0.1/?q=%^#*)(!*@^$*", false, IconBlob());
    const int two = AddEngine("Two", 2);
    Open();
    Search* box = window->SearchBox();
    EXPECT_EQ(box->ItemKeys(), (QStringList{EngineKey(one), EngineKey(two), EngineKey(five)}));
    EXPECT_EQ(box->ItemText(EngineKey(five)), "Five");
    EXPECT_EQ(box->ItemImage(EngineKey(one)), EngineKey(one));
    EXPECT_EQ(box->ItemImage(EngineKey(two)), "");
    EXPECT_EQ(box->SelectedKey(), EngineKey(one));

    box->SelectItem(EngineKey(five));
    window->ReloadEngines();
    EXPECT_EQ(box->ItemKeys(), (QStringList{EngineKey(one), EngineKey(two), EngineKey(five)}));
    EXPECT_EQ(box->SelectedKey(), EngineKey(one));
}

TEST_F(SearchWindowTest, ReloadWithAnEmptyStoreKeepsTheList) {
    Open();
    window->SearchBox()->AddItem("k7", "Kept");
    window->ReloadEngines();
    EXPECT_EQ(window->SearchBox()->ItemKeys(), QStringList{"k7"});
}

TEST_F(SearchWindowTest, ReloadListsEveryRowWhenOrdersRepeatOrAreNotPositive) {
    struct Case {
        const char* name;
        std::vector<int> orders;
        // Indexes into the rows, in the order they are listed: by Order, then as added. The
        // first one listed is selected.
        std::vector<int> listed;
    };
    const std::vector<Case> cases = {
        {"repeated", {1, 1, 2}, {0, 1, 2}},
        {"zero and negative", {0, 3, -2, 1}, {2, 0, 3, 1}},
        {"all zero", {0, 0, 0}, {0, 1, 2}},
        {"repeated high", {7, 7}, {0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window.reset();
        while (store.CountEngines() > 0) {
            ASSERT_TRUE(store.Definitions().MoveFirst());
            ASSERT_TRUE(store.Definitions().Delete());
        }
        QStringList keys;
        for (size_t i = 0; i < c.orders.size(); ++i) {
            keys << EngineKey(AddEngine(QString("E%1").arg(i), c.orders[i]));
        }
        QStringList expected;
        for (const int row : c.listed) expected << keys[row];
        Open();
        EXPECT_EQ(window->SearchBox()->ItemKeys(), expected);
        EXPECT_EQ(window->SearchBox()->SelectedKey(), expected.front());
        lists.SetEngineListView(nullptr);
    }
}

TEST_F(SearchWindowTest, TheStoredWidthIsRaisedToTheMinimumAtLoad) {
    for (const auto& [stored, expected] :
         std::vector<std::pair<int, int>>{{100, 209}, {300, 300}}) {
        lists.SetEngineListView(nullptr);
        window.reset();
        record.frmSearchWidth = stored;
        Open();
        EXPECT_EQ(window->width(), expected) << stored;
        EXPECT_EQ(window->height(), frmSearch::kHeight) << stored;
        window->ShowMe();
        EXPECT_EQ(window->width(), expected) << stored;
        EXPECT_EQ(window->SearchBox()->width(), expected - 48) << stored;
    }
}

TEST_F(SearchWindowTest, SavedPlacesAndWidthsAreBroughtOntoTheDesktop) {
    AddEngine("Alpha", 1);
    const QRect desktop = QGuiApplication::primaryScreen()->virtualGeometry();
    const int lastLeft = desktop.right() + 1, lastTop = desktop.bottom() + 1 - frmSearch::kHeight;
    struct Case {
        int left;
        int top;
        int width;
        QRect expected;
    };
    const Case cases[] = {
        {INT_MAX, INT_MAX, INT_MAX, QRect(desktop.left(), lastTop, desktop.width(), 38)},
        {INT_MIN, INT_MIN, INT_MIN, QRect(desktop.topLeft(), QSize(209, 38))},
        {-300, -50, -20, QRect(desktop.topLeft(), QSize(209, 38))},
        {0, 0, 0, QRect(desktop.topLeft(), QSize(209, 38))},
        {lastLeft - 50, desktop.bottom(), 300, QRect(lastLeft - 300, lastTop, 300, 38)},
        {desktop.left() + 40, desktop.top() + 60, 250,
         QRect(desktop.left() + 40, desktop.top() + 60, 250, 38)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.left << ", " << c.top << ", " << c.width);
        lists.SetEngineListView(nullptr);
        window.reset();
        record.frmSearchPosition = kCustom;
        record.frmSearchLeft = c.left;
        record.frmSearchTop = c.top;
        record.frmSearchWidth = c.width;
        Open();
        EXPECT_EQ(window->geometry(), c.expected);
        window->ShowMe();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        window->ApplyPosition(kRightBottom);
        window->ApplyPosition(kCustom);
        EXPECT_EQ(window->geometry(), c.expected);
        // Only the user's own moves and sizes are saved.
        EXPECT_EQ(record.frmSearchLeft, c.left);
        EXPECT_EQ(record.frmSearchTop, c.top);
        EXPECT_EQ(record.frmSearchWidth, c.width);
    }
}

TEST_F(SearchWindowTest, ShowingAtACornerKeepsTheUsersOwnPlace) {
    AddEngine("Alpha", 1);
    record.frmSearchPosition = kRightBottom;
    record.frmSearchLeft = 100;
    record.frmSearchTop = 100;
    Open();
    ASSERT_NE(window->pos(), QPoint(100, 100));
    QSignalSpy fadedOut(window.get(), &frmSearch::FadedOut);
    for (int i = 1; i <= 2; ++i) {
        window->ShowMe();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        window->HideMe();
        ASSERT_TRUE(fadedOut.wait(10000));
    }
    EXPECT_EQ(record.frmSearchLeft, 100);
    EXPECT_EQ(record.frmSearchTop, 100);
    EXPECT_TRUE(SettingsText().contains("frmSearchLeft=100\r\nfrmSearchTop=100\r\n"))
        << SettingsText().toStdString();

    window->ApplyPosition(kCustom);
    EXPECT_EQ(window->pos(), QPoint(100, 100));
}

TEST_F(SearchWindowTest, AutoPastePutsClipboardTextInTheBoxAllSelected) {
    struct Case {
        bool hasText;
        QString text;
        QString expected;
    };
    const std::vector<Case> cases = {{true, "pasted words", "pasted words"}, {false, "", ""}};
    AddEngine("Alpha", 1);
    record.frmSearchAutoPaste = true;
    Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hasText);
        window->ShowMe();
        ASSERT_TRUE(pendingClipboard);
        // The reader answers later, as the real one does.
        auto done = std::move(pendingClipboard);
        pendingClipboard = nullptr;
        done(c.hasText, c.text);
        EXPECT_EQ(window->SearchBox()->Text(), c.expected);
        EXPECT_EQ(TextBox()->selectedText(), c.expected);
        window->HideMe();
        QSignalSpy fadedOut(window.get(), &frmSearch::FadedOut);
        ASSERT_TRUE(fadedOut.wait(10000));
    }
    EXPECT_EQ(clipboardReads, 2);
}

TEST_F(SearchWindowTest, WithoutAutoPasteTheClipboardIsNotRead) {
    AddEngine("Alpha", 1);
    record.frmSearchAutoPaste = false;
    Open();
    window->ShowMe();
    EXPECT_EQ(clipboardReads, 0);
    EXPECT_EQ(window->SearchBox()->Text(), "");
}

TEST_F(SearchWindowTest, ResizingSavesTheWidthAndPlace) {
    AddEngine("Alpha", 1);
    record.frmSearchPosition = kCustom;
    record.frmSearchLeft = 40;
    record.frmSearchTop = 60;
    Open();
    window->ShowMe();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));

    window->resize(300, frmSearch::kHeight);
    EXPECT_TRUE(SettingsText().contains("frmSearchWidth=300\r\n")) << SettingsText().toStdString();
    EXPECT_TRUE(SettingsText().contains(QString("frmSearchLeft=%1\r\n").arg(window->x())));
    EXPECT_TRUE(SettingsText().contains(QString("frmSearchTop=%1\r\n").arg(window->y())));
    EXPECT_EQ(window->SearchBox()->width(), 252);
    EXPECT_EQ(window->ResizeGrip(1)->x(), 297);

    window->resize(150, frmSearch::kHeight);
    EXPECT_EQ(window->width(), 209);
    EXPECT_TRUE(SettingsText().contains("frmSearchWidth=209\r\n")) << SettingsText().toStdString();
    // Resizing leaves the position choice alone.
    EXPECT_TRUE(SettingsText().contains("frmSearchPosition=5\r\n"));
}

TEST_F(SearchWindowTest, ApplyPositionPlacesTheWindowAndSavesTheCode) {
    AddEngine("Alpha", 1);
    record.frmSearchPosition = kCustom;
    record.frmSearchLeft = 40;
    record.frmSearchTop = 60;
    Open();
    EXPECT_EQ(window->pos(), QPoint(40, 60));
    const QRect work = WorkRect();
    const int w = window->frameGeometry().width(), h = window->frameGeometry().height();

    window->ApplyPosition(kLeftBottom);
    EXPECT_EQ(window->pos(), QPoint(work.left(), work.bottom() + 1 - h));
    EXPECT_TRUE(SettingsText().contains("frmSearchPosition=2\r\n"));
    window->ApplyPosition(kRightBottom);
    EXPECT_EQ(window->pos(), QPoint(work.right() + 1 - w, work.bottom() + 1 - h));
    EXPECT_TRUE(SettingsText().contains("frmSearchPosition=1\r\n"));
    window->ApplyPosition(kCustom);
    EXPECT_EQ(window->pos(), QPoint(40, 60));
    EXPECT_TRUE(SettingsText().contains("frmSearchPosition=5\r\n"));
}

TEST_F(SearchWindowTest, AnUnknownSavedPositionLeavesTheSavedPlace) {
    AddEngine("Alpha", 1);
    record.frmSearchPosition = 7;
    record.frmSearchLeft = 123;
    record.frmSearchTop = 77;
    Open();
    EXPECT_EQ(window->pos(), QPoint(123, 77));
}

TEST_F(SearchWindowTest, DraggingWithoutDockingFollowsThePointerAndMakesThePlaceCustom) {
    AddEngine("Alpha", 1);
    record.Dockable = false;
    record.frmSearchPosition = kCustom;
    record.frmSearchLeft = 100;
    record.frmSearchTop = 120;
    Open();
    window->ShowMe();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    window->ApplyPosition(kLeftTop);
    const QPoint start = window->pos();

    SearchGrip* grip = window->MoveGrip();
    emit grip->Pressed(QPoint(5, 5));
    // Three pixels from the work area's edge: without docking nothing snaps.
    emit grip->Dragged(QPoint(5 + 3, 5 + 3));
    EXPECT_EQ(window->pos(), start + QPoint(3, 3));
    emit grip->Dragged(QPoint(5 + 200, 5 + 100));
    EXPECT_EQ(window->pos(), start + QPoint(203, 103));
    emit grip->Released(QPoint(5, 5));
    EXPECT_EQ(record.frmSearchPosition, kCustom);
    EXPECT_TRUE(SettingsText().contains("frmSearchPosition=5\r\n"));
    EXPECT_TRUE(SettingsText().contains(QString("frmSearchLeft=%1\r\n").arg(start.x() + 203)));

    // Custom brings the window back to where it was dragged.
    window->ApplyPosition(kRightBottom);
    window->ApplyPosition(kCustom);
    EXPECT_EQ(window->pos(), start + QPoint(203, 103));
}

TEST_F(SearchWindowTest, DraggingWithDockingSnapsToTheBottomOfTheWorkArea) {
    AddEngine("Alpha", 1);
    record.Dockable = true;
    Open();
    window->ShowMe();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    const QRect work = WorkRect();
    const int h = window->frameGeometry().height();
    const QPoint start(work.left() + 100, work.bottom() + 1 - h - 30);
    window->move(start);
    ASSERT_EQ(window->pos(), start);

    SearchGrip* grip = window->MoveGrip();
    emit grip->Pressed(QPoint(4, 4));
    emit grip->Dragged(QPoint(4, 4 + 22));  // 8 pixels from the bottom
    EXPECT_EQ(window->pos(), QPoint(start.x(), work.bottom() + 1 - h));
    EXPECT_TRUE(window->Docked().bottom);
    emit grip->Released(QPoint(4, 4));
    EXPECT_EQ(record.frmSearchPosition, kCustom);
}

TEST_F(SearchWindowTest, ResizeGripsKeepTheMinimumAndSnapToTheScreensRightEdge) {
    AddEngine("Alpha", 1);
    record.Dockable = true;
    record.frmSearchPosition = kCustom;
    record.frmSearchLeft = 100;
    record.frmSearchTop = 100;
    record.frmSearchWidth = 300;
    Open();
    window->ShowMe();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    ASSERT_EQ(window->geometry(), QRect(100, 100, 300, frmSearch::kHeight));

    // The left grip pulled far to the right: 209 wide, the right edge still at 400.
    SearchGrip* left = window->ResizeGrip(0);
    emit left->Pressed(QPoint(1, 1));
    emit left->Dragged(QPoint(1 + 250, 1));
    EXPECT_EQ(window->geometry(), QRect(191, 100, 209, frmSearch::kHeight));
    emit left->Released(QPoint(1, 1));
    EXPECT_TRUE(SettingsText().contains("frmSearchLeft=191\r\n"));
    EXPECT_TRUE(SettingsText().contains("frmSearchWidth=209\r\n"));

    // The right grip pulled to within 10 pixels of the screen's right edge.
    window->ApplyPosition(kLeftBottom);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const int screenRight = screen.left() + screen.width();
    SearchGrip* right = window->ResizeGrip(1);
    emit right->Pressed(QPoint(1, 1));
    emit right->Dragged(QPoint(1 + (screenRight - 5) - (window->x() + window->width()), 1));
    EXPECT_EQ(window->x() + window->width(), screenRight);
    emit right->Released(QPoint(1, 1));
    EXPECT_EQ(record.frmSearchPosition, kCustom);
    EXPECT_TRUE(SettingsText().contains(QString("frmSearchWidth=%1\r\n").arg(window->width())));
}

TEST_F(SearchWindowTest, ClosingOnlyHidesUnlessExiting) {
    AddEngine("Alpha", 1);
    Open();
    window->ShowMe();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    QSignalSpy fadedOut(window.get(), &frmSearch::FadedOut);

    EXPECT_FALSE(window->close());
    EXPECT_FALSE(window->SearchShown());
    EXPECT_TRUE(window->IsFading());
    ASSERT_TRUE(fadedOut.wait(10000));
    EXPECT_FALSE(window->isVisible());

    window->ShowMe();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    state.SetExiting();
    EXPECT_TRUE(window->close());
    EXPECT_FALSE(window->isVisible());
}

}  // namespace
}  // namespace kv
