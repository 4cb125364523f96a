// Activation and focus as a window manager hands them out: run inside a real X session.
#include "ui/search/search_window_fixture.h"

#include "ui/search/command_button_ex.h"
#include "ui/search/search_grip.h"

#include <QApplication>
#include <QProcess>
#include <QSignalSpy>

namespace kv {
namespace {

using kvtest::SearchWindowTest;

bool Xdotool(const QStringList& arguments) {
    QProcess xdotool;
    xdotool.start("xdotool", arguments);
    return xdotool.waitForFinished(10000) && xdotool.exitStatus() == QProcess::NormalExit &&
           xdotool.exitCode() == 0;
}

// Puts the X server's own pointer on the widget and waits until the widget knows it is there.
// A window just shown may still be on its way to its place: the pointer then comes again.
bool PointAt(QWidget* widget, QPoint local) {
    for (int attempt = 0; attempt < 5; ++attempt) {
        const QPoint global = widget->mapToGlobal(local);
        if (!Xdotool({"mousemove", QString::number(global.x() + 1), QString::number(global.y())}) ||
            !Xdotool({"mousemove", QString::number(global.x()), QString::number(global.y())})) {
            return false;
        }
        if (QTest::qWaitFor([&] { return widget->underMouse(); }, 2000)) return true;
    }
    return false;
}

// Clicks with the X server's own pointer, so the window manager sees the click too.
bool ClickOn(QWidget* widget, QPoint local) {
    return PointAt(widget, local) && Xdotool({"click", "1"});
}

class SearchWindowDesktopTest : public SearchWindowTest {
protected:
    void ShowAndWaitForFocus() {
        const QPoint place = window->pos();
        window->ShowMe();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get(), 10000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return TextBox()->hasFocus(); }, 5000));
        // While the window manager takes the new window in, Qt may briefly report it at 0,0.
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->pos() == place; }, 5000));
    }
};

TEST_F(SearchWindowDesktopTest, ShowMeTakesTheFocusAndAnotherActiveWindowHidesIt) {
    AddEngine("Alpha", 1);
    Open();
    ShowAndWaitForFocus();
    QTest::keyClicks(TextBox(), "kittens");

    QWidget other;
    other.setWindowTitle("Another window");
    other.setGeometry(50, 300, 300, 200);
    QSignalSpy fadedOut(window.get(), &frmSearch::FadedOut);
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other, 10000));

    ASSERT_TRUE(QTest::qWaitFor([&] { return fadedOut.count() == 1; }, 10000));
    EXPECT_FALSE(window->SearchShown());
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(launcher.targets.isEmpty());

    // Shown again later, it comes back active and empty.
    ShowAndWaitForFocus();
    EXPECT_EQ(window->SearchBox()->Text(), "");
}

TEST_F(SearchWindowDesktopTest, ClickingThePasteButtonPastesAndKeepsTheWindowShown) {
    AddEngine("Alpha", 1);
    Open();
    ShowAndWaitForFocus();
    QSignalSpy fadedOut(window.get(), &frmSearch::FadedOut);

    CommandButtonEx* paste = window->PasteButton();
    ASSERT_TRUE(ClickOn(paste, QPoint(8, 8)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return clipboardReads == 1 && pendingClipboard; }, 5000));
    pendingClipboard(true, "from the clipboard");

    EXPECT_EQ(window->SearchBox()->Text(), "from the clipboard");
    EXPECT_EQ(TextBox()->selectedText(), "from the clipboard");
    // Longer than a fade: the click did not count as the box losing the focus.
    QTest::qWait(500);
    EXPECT_TRUE(window->SearchShown());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(fadedOut.count(), 0);
    EXPECT_TRUE(TextBox()->hasFocus());
}

TEST_F(SearchWindowDesktopTest, ShowingKeepsTheUsersPlaceAndADragWithThePointerSavesIt) {
    AddEngine("Alpha", 1);
    record.Dockable = false;
    record.frmSearchPosition = kRightBottom;
    record.frmSearchLeft = 100;
    record.frmSearchTop = 100;
    Open();
    ShowAndWaitForFocus();
    QSignalSpy fadedOut(window.get(), &frmSearch::FadedOut);
    window->HideMe();
    ASSERT_TRUE(fadedOut.wait(10000));
    EXPECT_EQ(record.frmSearchLeft, 100);
    EXPECT_EQ(record.frmSearchTop, 100);

    // Shown again without any input of the user's, the window manager need not activate it; the
    // drag below does not need that.
    window->ApplyPosition(kCustom);
    window->ShowMe();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->pos() == QPoint(100, 100); }, 5000));

    SearchGrip* grip = window->MoveGrip();
    const QPoint from = grip->mapToGlobal(QPoint(6, 11));
    ASSERT_TRUE(PointAt(grip, QPoint(6, 11)));
    ASSERT_TRUE(Xdotool({"mousedown", "1"}));
    ASSERT_TRUE(
        Xdotool({"mousemove", QString::number(from.x() + 60), QString::number(from.y() + 40)}));
    ASSERT_TRUE(Xdotool({"mouseup", "1"}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->pos() == QPoint(160, 140); }, 5000))
        << window->pos().x() << ", " << window->pos().y();
    EXPECT_EQ(record.frmSearchLeft, 160);
    EXPECT_EQ(record.frmSearchTop, 140);
    EXPECT_EQ(record.frmSearchPosition, kCustom);
}

TEST_F(SearchWindowDesktopTest, EnterSearchesAndTheWindowStepsAside) {
    AddEngine("Alpha", 1, "http://127.0.0.1/find?q=%^#*)(!*@^$*");
    Open();
    ShowAndWaitForFocus();
    QSignalSpy fadedOut(window.get(), &frmSearch::FadedOut);
    QTest::keyClicks(TextBox(), "red fox");
    QTest::keyClick(TextBox(), Qt::Key_Return);
    EXPECT_EQ(launcher.targets, QStringList{"http://127.0.0.1/find?q=%72%65%64%20%66%6F%78"});
    ASSERT_TRUE(fadedOut.wait(10000));
    EXPECT_FALSE(window->isVisible());
}

}  // namespace
}  // namespace kv
