// Activation and focus as a window manager hands them out: run inside a real X session.
#include "ui/search/search_window_fixture.h"

#include "ui/search/command_button_ex.h"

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

// Clicks with the X server's own pointer, so the window manager sees the click too. The
// pointer first rests on the widget until the widget knows it is there.
bool ClickOn(QWidget* widget, QPoint local) {
    const QPoint global = widget->mapToGlobal(local);
    if (!Xdotool({"mousemove", QString::number(global.x()), QString::number(global.y())})) {
        return false;
    }
    const bool entered = QTest::qWaitFor([&] { return widget->underMouse(); }, 5000);
    return entered && Xdotool({"click", "1"});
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
