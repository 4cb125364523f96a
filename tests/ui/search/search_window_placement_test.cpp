// The search window's width, place and position codes, what it takes from the clipboard when
// shown, dragging with and without docking, and its resize grips, with a real store offscreen.
#include "ui/search/search_window_fixture.h"

#include "ui/search/search_grip.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSignalSpy>

#include <climits>
#include <cmath>
#include <utility>
#include <vector>

namespace kv {
namespace {

using kvtest::SearchWindowTest;

// The primary screen's available area. Corner positions and bottom docking are measured against
// it, not against the full screen.
QRect WorkRect() {
    return QGuiApplication::primaryScreen()->availableGeometry();
}

// A stored 100 is raised to 209, while 300 is kept. The search box is always 48 narrower than the
// window, so 209 gives 161 and 300 gives 252.
TEST_F(SearchWindowTest, TheStoredWidthIsRaisedToTheMinimumAtLoad) {
    for (const auto& [stored, expected] :
         std::vector<std::pair<int, int>>{{100, 209}, {300, 300}}) {
        // Each round needs a fresh window, so that Open() reads the new stored width.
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
    // lastLeft is one past the desktop's right edge. lastTop is the top at which a kHeight-tall
    // window ends on the desktop's bottom row.
    const int lastLeft = desktop.right() + 1, lastTop = desktop.bottom() + 1 - frmSearch::kHeight;
    struct Case {
        int left;
        int top;
        int width;
        QRect expected;
    };
    // Traced: an INT_MAX width is cut to the desktop's width, which pulls the left edge back to
    // desktop.left(). INT_MIN, negative and zero values give the 209 minimum at the top left. In
    // the fifth case, a left of lastLeft-50 with width 300 is pulled back to lastLeft-300, so the
    // right edge stays on the desktop, and a top of desktop.bottom() becomes lastTop.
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
        window.reset();
        record.frmSearchPosition = kCustom;
        record.frmSearchLeft = c.left;
        record.frmSearchTop = c.top;
        record.frmSearchWidth = c.width;
        Open();
        EXPECT_EQ(window->geometry(), c.expected);
        window->ShowMe();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        // Going to a corner and back to custom must rebuild the same clamped rectangle from the
        // saved values.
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
    // At load, the corner position wins over the saved left and top.
    ASSERT_NE(window->pos(), QPoint(100, 100));
    QSignalSpy fadedOut(window.get(), &frmSearch::FadedOut);
    // Two show and hide rounds check that hiding at a corner never writes the corner's place over
    // the custom one.
    for (int i = 1; i <= 2; ++i) {
        window->ShowMe();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        window->HideMe();
        ASSERT_TRUE(fadedOut.wait(10000));
    }
    EXPECT_EQ(record.frmSearchLeft, 100);
    EXPECT_EQ(record.frmSearchTop, 100);
    // The settings text uses CRLF line ends, with frmSearchLeft directly followed by frmSearchTop.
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
        // With auto-paste on, each ShowMe asks for the clipboard once, which gives the final count
        // of 2.
        ASSERT_TRUE(pendingClipboard);
        // The reader answers later, as the real one does.
        auto done = std::move(pendingClipboard);
        pendingClipboard = nullptr;
        // An answer with no text leaves the box empty.
        done(c.hasText, c.text);
        EXPECT_EQ(window->SearchBox()->Text(), c.expected);
        EXPECT_EQ(TextBox()->selectedText(), c.expected);
        window->HideMe();
        // The spy is created after HideMe and still sees FadedOut. The fade therefore ends later
        // in the event loop, not inside HideMe.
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

    // A width of 300 gives a box of 300-48=252. The right grip sits at 297, three pixels in from
    // the right edge.
    window->resize(300, frmSearch::kHeight);
    EXPECT_TRUE(SettingsText().contains("frmSearchWidth=300\r\n")) << SettingsText().toStdString();
    EXPECT_TRUE(SettingsText().contains(QString("frmSearchLeft=%1\r\n").arg(window->x())));
    EXPECT_TRUE(SettingsText().contains(QString("frmSearchTop=%1\r\n").arg(window->y())));
    EXPECT_EQ(window->SearchBox()->width(), 252);
    EXPECT_EQ(window->ResizeGrip(1)->x(), 297);

    // 150 is below the minimum, so the window stays 209 wide and 209 is what gets saved.
    window->resize(150, frmSearch::kHeight);
    EXPECT_EQ(window->width(), 209);
    EXPECT_TRUE(SettingsText().contains("frmSearchWidth=209\r\n")) << SettingsText().toStdString();
    // Resizing leaves the position choice alone.
    EXPECT_TRUE(SettingsText().contains("frmSearchPosition=5\r\n"));
}

// Corners are computed from the frame geometry, so the window manager's frame counts. The saved
// codes are 2 for kLeftBottom, 1 for kRightBottom and 5 for kCustom.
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

// 7 is not one of the position codes used here, so no corner applies and the saved left and top
// are used as they are.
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
    // Pressed and Dragged carry points in the grip's own coordinates. The window moves by the
    // difference from the press point, so (8,8) after (5,5) moves it by (3,3).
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
    // The start is 30 pixels above where the bottom would dock.
    const QPoint start(work.left() + 100, work.bottom() + 1 - h - 30);
    window->move(start);
    ASSERT_EQ(window->pos(), start);

    SearchGrip* grip = window->MoveGrip();
    emit grip->Pressed(QPoint(4, 4));
    // After moving 22 down, the gap is 30-22=8 pixels. That is close enough to snap the bottom
    // onto the work area.
    emit grip->Dragged(QPoint(4, 4 + 22));  // 8 pixels from the bottom
    EXPECT_EQ(window->pos(), QPoint(start.x(), work.bottom() + 1 - h));
    EXPECT_TRUE(window->Docked().bottom);
    emit grip->Released(QPoint(4, 4));
    // A snapped drag is still saved as a custom place.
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
    // 300-250 would leave 50, below the 209 minimum. The width is held at 209, and the left edge
    // becomes 400-209=191, so the right edge stays where it was.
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
    // The drag alone would stop the right edge 5 pixels short of the screen's edge. The snap
    // closes that gap, measured against the full screen geometry rather than the work area.
    emit right->Dragged(QPoint(1 + (screenRight - 5) - (window->x() + window->width()), 1));
    EXPECT_EQ(window->x() + window->width(), screenRight);
    emit right->Released(QPoint(1, 1));
    EXPECT_EQ(record.frmSearchPosition, kCustom);
    EXPECT_TRUE(SettingsText().contains(QString("frmSearchWidth=%1\r\n").arg(window->width())));
}

}  // namespace
}  // namespace kv
