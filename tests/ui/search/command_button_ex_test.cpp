// Mouse events travel through the window, as real ones do, so grabs and press grabs apply.
#define QTEST_QPA_MOUSE_HANDLING

#include "ui/search/command_button_ex.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace kv {
namespace {

// Its 50x16 size matches the button's geometry, so the picture fills it and Drawn's pixel at 25,8
// falls inside.
QPixmap Solid(QColor colour) {
    QPixmap pixmap(50, 16);
    pixmap.fill(colour);
    return pixmap;
}

// Three distinct colours, so the pixel Drawn reads tells which picture is shown.
const QColor kNormal(Qt::gray), kHover(Qt::yellow), kDown(Qt::darkBlue);

// A window with a text field and the button at 50,40 (50 x 16); the pictures are solid colours.
class CommandButtonExTest : public testing::Test {
protected:
    void SetUp() override {
        host = std::make_unique<QWidget>();
        host->resize(200, 100);
        // The text field exists to hold the focus in the focus test.
        edit = new QLineEdit(host.get());
        edit->setGeometry(10, 10, 100, 20);
        button = new CommandButtonEx(host.get());
        button->setGeometry(50, 40, 50, 16);
        button->SetButtonImage(Solid(kNormal));
        button->SetButtonHoverImage(Solid(kHover));
        button->SetButtonDownImage(Solid(kDown));
        clicks = std::make_unique<QSignalSpy>(button, &CommandButtonEx::Click);
        host->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
    }
    void TearDown() override {
        // Give the buttons back so that no grab outlives the test.
        QTest::mouseRelease(host.get(), Qt::LeftButton, {}, QPoint(5, 5));
        if (QWidget::mouseGrabber()) QWidget::mouseGrabber()->releaseMouse();
    }

    // The colour the button really draws.
    QColor Drawn() const { return button->grab().toImage().pixelColor(25, 8); }
    void MoveTo(QPoint inHost) { QTest::mouseMove(host.get(), inHost); }

    // This is the same point as onButton: the button's origin 50,40 plus 25,8 gives 75,48.
    const QPoint inside{75, 48};    // in host coordinates
    // Right of the button, whose right edge is at x 100.
    const QPoint outside{150, 80};  // in host coordinates
    const QPoint onButton{25, 8};   // in button coordinates
    std::unique_ptr<QWidget> host;
    QLineEdit* edit = nullptr;
    CommandButtonEx* button = nullptr;
    std::unique_ptr<QSignalSpy> clicks;
};

// Hovering takes the mouse grab, so the button still receives the move that takes the pointer out,
// and then ends the hover.
TEST_F(CommandButtonExTest, HoverTakesTheGrabAndLeavingGivesItBack) {
    EXPECT_EQ(button->State(), CommandButtonEx::Normal);
    EXPECT_EQ(Drawn(), kNormal);
    MoveTo(inside);
    EXPECT_EQ(button->State(), CommandButtonEx::Hover);
    EXPECT_EQ(Drawn(), kHover);
    EXPECT_TRUE(button->HasCapture());
    MoveTo(outside);
    EXPECT_EQ(button->State(), CommandButtonEx::Normal);
    EXPECT_EQ(Drawn(), kNormal);
    EXPECT_FALSE(button->HasCapture());
    EXPECT_EQ(clicks->count(), 0);
}

TEST_F(CommandButtonExTest, PressAndReleaseOnTheButtonClicksOnceAndShowsHover) {
    MoveTo(inside);
    QTest::mousePress(button, Qt::LeftButton, {}, onButton);
    EXPECT_EQ(button->State(), CommandButtonEx::Pressed);
    EXPECT_EQ(Drawn(), kDown);
    QTest::mouseRelease(button, Qt::LeftButton, {}, onButton);
    EXPECT_EQ(clicks->count(), 1);
    // After the click the pointer is still over the button, so it returns to Hover and keeps the
    // grab.
    EXPECT_EQ(button->State(), CommandButtonEx::Hover);
    EXPECT_EQ(Drawn(), kHover);
    EXPECT_TRUE(button->HasCapture());
}

TEST_F(CommandButtonExTest, DraggingOutAndBackInStillClicksOnce) {
    MoveTo(inside);
    QTest::mousePress(button, Qt::LeftButton, {}, onButton);
    // While the button is held, leaving shows Normal and gives up the grab; coming back shows
    // Pressed again.
    MoveTo(outside);
    EXPECT_EQ(button->State(), CommandButtonEx::Normal);
    EXPECT_EQ(Drawn(), kNormal);
    EXPECT_FALSE(button->HasCapture());
    MoveTo(inside);
    EXPECT_EQ(button->State(), CommandButtonEx::Pressed);
    EXPECT_EQ(Drawn(), kDown);
    EXPECT_TRUE(button->HasCapture());
    QTest::mouseRelease(button, Qt::LeftButton, {}, onButton);
    EXPECT_EQ(clicks->count(), 1);
}

TEST_F(CommandButtonExTest, ReleasingOutsideDoesNotClick) {
    MoveTo(inside);
    QTest::mousePress(button, Qt::LeftButton, {}, onButton);
    MoveTo(outside);
    // The release is sent to the host at the outside point, so the button never sees a release
    // over itself.
    QTest::mouseRelease(host.get(), Qt::LeftButton, {}, outside);
    EXPECT_EQ(clicks->count(), 0);
    EXPECT_EQ(button->State(), CommandButtonEx::Normal);
    EXPECT_EQ(Drawn(), kNormal);
    // Coming back without a button is plain hover, not the pressed look.
    MoveTo(inside);
    EXPECT_EQ(button->State(), CommandButtonEx::Hover);
}

TEST_F(CommandButtonExTest, RightButtonNeverClicksNorChangesThePicture) {
    MoveTo(inside);
    // A right press keeps the hover picture and the grab.
    QTest::mousePress(button, Qt::RightButton, {}, onButton);
    EXPECT_EQ(Drawn(), kHover);
    EXPECT_TRUE(button->HasCapture());
    QTest::mouseRelease(button, Qt::RightButton, {}, onButton);
    EXPECT_EQ(Drawn(), kHover);
    EXPECT_EQ(clicks->count(), 0);
}

TEST_F(CommandButtonExTest, WritingTheState) {
    // Writing Hover or Pressed takes the grab and Normal gives it up, just as mouse-driven changes
    // do.
    button->SetState(CommandButtonEx::Hover);
    EXPECT_EQ(Drawn(), kHover);
    EXPECT_TRUE(button->HasCapture());
    MoveTo(outside);  // the grab delivers this move, and the hover look ends
    EXPECT_EQ(button->State(), CommandButtonEx::Normal);
    EXPECT_EQ(Drawn(), kNormal);

    button->SetState(CommandButtonEx::Hover);
    button->SetState(CommandButtonEx::Normal);
    EXPECT_EQ(Drawn(), kNormal);
    EXPECT_FALSE(button->HasCapture());

    button->SetState(CommandButtonEx::Pressed);
    EXPECT_EQ(Drawn(), kDown);
    EXPECT_TRUE(button->HasCapture());
    button->SetState(7);  // unknown: the picture stays
    EXPECT_EQ(button->State(), 7);
    EXPECT_EQ(Drawn(), kDown);
    EXPECT_EQ(clicks->count(), 0);
}

TEST_F(CommandButtonExTest, ClickingLeavesTheFocusWhereItWas) {
    // With NoFocus, a click does not take the focus from the text field.
    EXPECT_EQ(button->focusPolicy(), Qt::NoFocus);
    // The window must be active before the text field can really hold focus.
    host->activateWindow();
    edit->setFocus();
    ASSERT_TRUE(edit->hasFocus());
    MoveTo(inside);
    QTest::mouseClick(button, Qt::LeftButton, {}, onButton);
    EXPECT_EQ(clicks->count(), 1);
    EXPECT_TRUE(edit->hasFocus());
}

TEST_F(CommandButtonExTest, HidingGivesUpTheGrab) {
    MoveTo(inside);
    ASSERT_TRUE(button->HasCapture());
    // Hiding gives up the grab, so no hidden widget keeps receiving mouse events.
    button->hide();
    EXPECT_FALSE(button->HasCapture());
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
}

TEST_F(CommandButtonExTest, AGrabGivenUpByTheClicksOwnWorkStaysGivenUp) {
    // As the search window does when a click on its search button makes it fade out.
    QObject::connect(button, &CommandButtonEx::Click, [this] { button->releaseMouse(); });
    MoveTo(inside);
    QTest::mousePress(button, Qt::LeftButton, {}, onButton);
    QTest::mouseRelease(button, Qt::LeftButton, {}, onButton);
    EXPECT_EQ(clicks->count(), 1);
    // The button does not take the grab back after the Click handler has released it.
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
}

}  // namespace
}  // namespace kv
