#include "ui/search/window_placement.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace kv {
namespace {

const WorkArea kBottomPanel{0, 0, 1280, 994};
const WorkArea kTopPanel{0, 30, 1280, 1024};
const QSize kStrip(226, 38);

struct PlaceCase {
    const char* name;
    int code;
    WorkArea work;
    std::optional<QPoint> expected;
};

TEST(PlaceForPosition, PutsTheWindowWhereEachCodeSays) {
    const QPoint custom(333, 444);
    const std::vector<PlaceCase> cases = {
        {"right-bottom", kRightBottom, kBottomPanel, QPoint(1054, 956)},
        {"left-bottom", kLeftBottom, kBottomPanel, QPoint(0, 956)},
        {"left-top", kLeftTop, kBottomPanel, QPoint(0, 0)},
        {"right-top", kRightTop, kBottomPanel, QPoint(1054, 0)},
        {"center", kCenter, kBottomPanel, QPoint(527, 478)},
        {"custom", kCustom, kBottomPanel, custom},
        // A panel at the top: left-top stays below it, right-top goes to the screen's top.
        {"left-top under a top panel", kLeftTop, kTopPanel, QPoint(0, 30)},
        {"right-top under a top panel", kRightTop, kTopPanel, QPoint(1054, 0)},
        {"right-bottom under a top panel", kRightBottom, kTopPanel, QPoint(1054, 986)},
        {"center under a top panel", kCenter, kTopPanel, QPoint(527, 508)},
        // A work area that could not be read is all zeros.
        {"right-bottom, no work area", kRightBottom, WorkArea{}, QPoint(-226, -38)},
        {"center, no work area", kCenter, WorkArea{}, QPoint(-113, -19)},
        // Other codes leave the window where it is.
        {"code 7", 7, kBottomPanel, std::nullopt},
        {"code 6", 6, kBottomPanel, std::nullopt},
        {"code -1", -1, kBottomPanel, std::nullopt},
    };
    for (const PlaceCase& c : cases) {
        EXPECT_EQ(PlaceForPosition(c.code, c.work, kStrip, custom), c.expected) << c.name;
    }
}

TEST(PlaceForPosition, CenterUsesAWorkAreaThatDoesNotStartAtZero) {
    // A second screen to the right of the first, with a panel on its left.
    const WorkArea work{1300, 0, 2560, 1024};
    EXPECT_EQ(PlaceForPosition(kCenter, work, kStrip, {}), QPoint(1817, 493));
    EXPECT_EQ(PlaceForPosition(kLeftBottom, work, kStrip, {}), QPoint(1300, 986));
}

// The pointer dragging the move grip over the screen: each step hands DockMove the pointer's
// offset from the grab point, as the grip reports it relative to where the window now stands.
struct Drag {
    Drag(QPoint window, QPoint grab) : window(window), grab(grab) {}

    QPoint window;
    QPoint grab;
    DockFlags docked;

    QPoint PointerTo(QPoint pointer) {
        window = DockMove(window, kStrip, pointer - (window + grab), kBottomPanel, docked);
        return window;
    }
};

TEST(DockMove, BottomEdgeSnapsWithinTenHoldsThenFollowsAtEleven) {
    Drag drag(QPoint(500, 900), QPoint(4, 6));
    // 16 pixels from the bottom: no snap.
    EXPECT_EQ(drag.PointerTo(QPoint(504, 946)), QPoint(500, 940));
    EXPECT_FALSE(drag.docked.bottom);
    // 11 pixels away still moves freely.
    EXPECT_EQ(drag.PointerTo(QPoint(504, 951)), QPoint(500, 945));
    EXPECT_FALSE(drag.docked.bottom);
    // 10 pixels away: the bottom edge jumps to the work area's bottom.
    EXPECT_EQ(drag.PointerTo(QPoint(504, 952)), QPoint(500, 956));
    EXPECT_TRUE(drag.docked.bottom);

    // Docked, the window holds while the pointer is up to 10 pixels from the grab point,
    // either way, and still slides along the edge.
    for (int pointerY : {955, 960, 952, 970, 972, 962}) {
        EXPECT_EQ(drag.PointerTo(QPoint(504, pointerY)), QPoint(500, 956)) << pointerY;
        EXPECT_TRUE(drag.docked.bottom) << pointerY;
    }
    EXPECT_EQ(drag.PointerTo(QPoint(604, 970)), QPoint(600, 956));
    EXPECT_TRUE(drag.docked.bottom);

    // 11 pixels above the grab point: the window follows the pointer again.
    EXPECT_EQ(drag.PointerTo(QPoint(604, 951)), QPoint(600, 945));
    EXPECT_FALSE(drag.docked.bottom);
}

TEST(DockMove, PullingPastTheDockedEdgeByElevenFollowsThePointer) {
    Drag drag(QPoint(500, 956), QPoint(0, 0));
    drag.docked.bottom = true;
    EXPECT_EQ(drag.PointerTo(QPoint(500, 966)), QPoint(500, 956));
    EXPECT_EQ(drag.PointerTo(QPoint(500, 967)), QPoint(500, 967));
    EXPECT_FALSE(drag.docked.bottom);
}

TEST(DockMove, EachEdgeSnapsToTheWorkArea) {
    struct Case {
        const char* name;
        QPoint from;
        QPoint delta;
        QPoint expected;
        DockFlags flags;
    };
    const std::vector<Case> cases = {
        {"left", QPoint(100, 400), QPoint(-91, 0), QPoint(0, 400), {true, false, false, false}},
        {"right", QPoint(1000, 400), QPoint(45, 0), QPoint(1054, 400), {false, true, false, false}},
        {"top", QPoint(600, 100), QPoint(0, -92), QPoint(600, 0), {false, false, true, false}},
        {"bottom", QPoint(600, 900), QPoint(0, 50), QPoint(600, 956), {false, false, false, true}},
        {"beyond the left edge",
         QPoint(100, 400),
         QPoint(-108, 0),
         QPoint(0, 400),
         {true, false, false, false}},
        {"11 from the right", QPoint(1000, 400), QPoint(43, 0), QPoint(1043, 400), {}},
        {"corner", QPoint(50, 50), QPoint(-45, -48), QPoint(0, 0), {true, false, true, false}},
    };
    for (const Case& c : cases) {
        DockFlags docked;
        EXPECT_EQ(DockMove(c.from, kStrip, c.delta, kBottomPanel, docked), c.expected) << c.name;
        EXPECT_EQ(docked.left, c.flags.left) << c.name;
        EXPECT_EQ(docked.right, c.flags.right) << c.name;
        EXPECT_EQ(docked.top, c.flags.top) << c.name;
        EXPECT_EQ(docked.bottom, c.flags.bottom) << c.name;
    }
}

TEST(DockMove, TopAndLeftWinWhereBothEdgesOfAnAxisAreNear) {
    // A work area barely larger than the window: both edges of each axis are within reach.
    const WorkArea small{0, 0, 240, 50};
    DockFlags docked;
    EXPECT_EQ(DockMove(QPoint(20, 20), kStrip, QPoint(-15, -15), small, docked), QPoint(0, 0));
    EXPECT_TRUE(docked.top);
    EXPECT_TRUE(docked.bottom);
    EXPECT_TRUE(docked.left);
    EXPECT_TRUE(docked.right);
}

TEST(DockMove, NoMovementChangesNothing) {
    DockFlags docked;
    // The window stands 5 pixels from the left edge, yet without movement nothing snaps.
    EXPECT_EQ(DockMove(QPoint(5, 400), kStrip, QPoint(0, 0), kBottomPanel, docked), QPoint(5, 400));
    EXPECT_FALSE(docked.left);
}

TEST(DockMove, AWorkAreaOfZerosSnapsTowardsTheOrigin) {
    DockFlags docked;
    EXPECT_EQ(DockMove(QPoint(30, 30), kStrip, QPoint(-25, -22), WorkArea{}, docked), QPoint(0, 0));
    EXPECT_TRUE(docked.left);
    EXPECT_TRUE(docked.top);
}

TEST(ResizeFromLeft, NeverNarrowerThanTheMinimumAndKeepsTheRightEdge) {
    const QRect window(500, 900, 300, 38);  // right edge at 800
    struct Case {
        int d;
        bool dockable;
        QRect expected;
    };
    const std::vector<Case> cases = {
        {50, true, QRect(550, 900, 250, 38)},  {-120, true, QRect(380, 900, 420, 38)},
        {90, true, QRect(590, 900, 210, 38)},  {91, true, QRect(591, 900, 209, 38)},
        {200, true, QRect(591, 900, 209, 38)}, {400, false, QRect(591, 900, 209, 38)},
    };
    for (const Case& c : cases) {
        const QRect result = ResizeFromLeft(window, c.d, c.dockable, 209, 0);
        EXPECT_EQ(result, c.expected) << c.d;
        EXPECT_EQ(result.left() + result.width(), 800) << c.d;
    }
}

TEST(ResizeFromLeft, WithDockingTheLeftEdgeSnapsToTheScreenEdge) {
    const QRect window(15, 300, 300, 38);  // right edge at 315
    EXPECT_EQ(ResizeFromLeft(window, -6, true, 209, 0), QRect(0, 300, 315, 38));
    EXPECT_EQ(ResizeFromLeft(window, -5, true, 209, 0), QRect(10, 300, 305, 38));
    EXPECT_EQ(ResizeFromLeft(window, -40, true, 209, 0), QRect(0, 300, 315, 38));
    EXPECT_EQ(ResizeFromLeft(window, -6, false, 209, 0), QRect(9, 300, 306, 38));
    // Near the screen's edge and at the minimum: the minimum wins, the right edge stays.
    EXPECT_EQ(ResizeFromLeft(QRect(3, 0, 212, 38), 5, true, 209, 0), QRect(6, 0, 209, 38));
    // A screen that does not start at 0 snaps to its own left edge.
    EXPECT_EQ(ResizeFromLeft(QRect(1295, 0, 300, 38), -8, true, 209, 1280),
              QRect(1280, 0, 315, 38));
}

TEST(ResizeFromRight, GrowsShrinksToTheMinimumAndSnapsToTheScreensRightEdge) {
    struct Case {
        const char* name;
        int clientWidth;
        int d;
        bool dockable;
        int expected;
    };
    // The window's left edge stands at 500 on a screen 1280 wide.
    const std::vector<Case> cases = {
        {"wider", 300, 50, true, 350},
        {"narrower", 300, -90, true, 210},
        {"minimum", 300, -91, true, 209},
        {"below the minimum", 300, -250, true, 209},
        {"11 from the edge", 700, 69, true, 769},
        {"10 from the edge", 700, 70, true, 770},
        {"9 from the edge snaps", 700, 71, true, 780},
        {"past the edge snaps back", 700, 200, true, 780},
        {"no docking", 700, 71, false, 771},
        {"no docking past the edge", 700, 200, false, 900},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ResizeFromRight(c.clientWidth, 500, c.d, c.dockable, 209, 1280), c.expected)
            << c.name;
    }
}

}  // namespace
}  // namespace kv
