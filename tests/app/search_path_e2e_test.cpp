// Drives the real program in a throw-away desktop session as a person would: hotkey, typing,
// Enter, the tray icon and its menu.
#include "desktop_driver.h"

namespace kvtest {
namespace {

bool SearchWindowVisible() {
    return !VisibleWindow(kSearchWindowName).isEmpty();
}

using SearchPathTest = DesktopTest;

TEST_F(SearchPathTest, HotkeyTypeEnterOpensTheBrowserAndASecondStartEndsAtOnce) {
    // The keyboard gets a key for é before the program starts, as a user's layout has one.
    // Otherwise xdotool maps a spare key for it just while typing and puts the map back at
    // once; a program that reads the event after that finds no symbol on the key.
    ASSERT_EQ(QProcess::execute("xmodmap", {"-e", "keycode 254 = eacute Eacute"}), 0);
    StartAndWaitForTray();
    // A first start greets the user with the tutorial's first page.
    EXPECT_TRUE(
        WaitUntil([] { return !VisibleWindow("Korvalen Tutorial \\(1/3\\)").isEmpty(); }, 5000));

    Xdotool({"key", "ctrl+alt+a"});
    ASSERT_TRUE(WaitUntil(SearchWindowVisible, 10000));
    ASSERT_TRUE(WaitUntil([] { return ActiveWindowName() == kSearchWindowName; }, 5000));

    Xdotool({"type", "--delay", "40", "a b&c é"});
    Xdotool({"key", "Return"});
    ASSERT_TRUE(browser->WaitForCount(1, 15000));
    EXPECT_EQ(browser->Received().value(0),
              "http://www.google.com/search?hl=en&q=%61%20%62%26%63%20%C3%A9");
    EXPECT_TRUE(WaitUntil([] { return !SearchWindowVisible(); }, 5000));

    Start(second);
    ASSERT_TRUE(second.waitForFinished(15000));
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(korvalen.state(), QProcess::Running);
    Terminate();
}

TEST_F(SearchPathTest, TrayClickShowsTheWindowAndTheMenuPlacesItAndExits) {
    SkipFirstStart();
    StartAndWaitForTray();
    EXPECT_TRUE(VisibleWindow("Korvalen Tutorial \\(1/3\\)").isEmpty());

    ClickTrayIcon(1);
    ASSERT_TRUE(WaitUntil(SearchWindowVisible, 10000));
    Xdotool({"key", "Escape"});
    ASSERT_TRUE(WaitUntil([] { return !SearchWindowVisible(); }, 5000));

    // Pressing the right button alone opens nothing; the menu comes with the release.
    const QString icon = TrayIconWindow();
    ASSERT_TRUE(MovePointer(WindowOnScreen(icon).topLeft() + QPoint(5, 5)));
    Xdotool({"mousedown", "3"});
    EXPECT_FALSE(WaitUntil([] { return OpenPopups() > 0; }, 1000));
    Xdotool({"mouseup", "3"});
    ASSERT_TRUE(WaitUntil([] { return OpenPopups() == 1; }, 10000));
    ASSERT_TRUE(PressKeyForPopups("p", 2));
    ASSERT_TRUE(PressKeyForPopups("l", 0));  // Left-Top
    ASSERT_TRUE(
        WaitUntil([this] { return SettingsText().contains("frmSearchPosition=4\r\n"); }, 5000));

    ChooseFromTrayMenu({"x"});  // Exit
    // The program may be gone before the menu's steps return: waitForFinished() is false then.
    ASSERT_TRUE(WaitUntil([this] { return korvalen.state() == QProcess::NotRunning; }, 20000));
    EXPECT_EQ(korvalen.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(korvalen.exitCode(), 0);
    EXPECT_TRUE(Xdotool({"search", "--class", "korvalen"}).isEmpty());
    ExpectStoreClosed();
    EXPECT_TRUE(SettingsText().contains("frmSearchPosition=4\r\n"));
}

TEST_F(SearchPathTest, TheTrayMenuOpensRightAfterASearchWithTheMouse) {
    SkipFirstStart();
    StartAndWaitForTray();
    for (int search = 1; search <= 5; ++search) {
        Xdotool({"key", "ctrl+alt+a"});
        const QString window = WaitForActiveWindow(kSearchWindowName);
        ASSERT_FALSE(window.isEmpty());
        Xdotool({"type", "x"});
        // The search button sits at the strip's right end; the pointer rests on it a moment
        // first, as a person's does.
        const QRect strip = WindowOnScreen(window);
        ASSERT_TRUE(MovePointer(strip.topRight() + QPoint(-59, 19)));
        ASSERT_TRUE(MovePointer(strip.topRight() + QPoint(-54, 19)));
        Xdotool({"click", "1"});
        ASSERT_TRUE(browser->WaitForCount(search, 15000));
        // Straight to the tray icon and click while the strip is still fading out.
        const QString icon = TrayIconWindow();
        ASSERT_FALSE(icon.isEmpty());
        Xdotool({"mousemove", "--window", icon, "5", "5", "click", "3"});
        ASSERT_TRUE(WaitUntil([] { return OpenPopups() == 1; }, 10000)) << "search " << search;
        // The menu stays in use: it is not closed when the program hears the strip lost the
        // focus.
        ASSERT_TRUE(PressKeyForPopups("p", 2)) << "search " << search;
        ASSERT_TRUE(PressKeyForPopups("Escape", 1)) << "search " << search;
        ASSERT_TRUE(PressKeyForPopups("Escape", 0));
        ASSERT_TRUE(WaitUntil([] { return !SearchWindowVisible(); }, 5000));
    }
    Terminate();
}

// Another client holds Ctrl+Alt+A in every lock state until `holder` is killed.
void HoldCtrlAltA(QProcess& holder) {
    holder.start(QStringLiteral("python3"),
                 {"-c",
                  "import ctypes,time\n"
                  "x=ctypes.cdll.LoadLibrary('libX11.so.6')\n"
                  "x.XOpenDisplay.restype=ctypes.c_void_p\n"
                  "d=ctypes.c_void_p(x.XOpenDisplay(None))\n"
                  "x.XDefaultRootWindow.restype=ctypes.c_ulong\n"
                  "r=x.XDefaultRootWindow(d)\n"
                  "k=x.XKeysymToKeycode(d,0x61)\n"
                  "[x.XGrabKey(d,k,m,ctypes.c_ulong(r),1,1,1) for m in (12,12|16,12|2,12|18)]\n"
                  "x.XSync(d,0)\n"
                  "print('held',flush=True)\n"
                  "time.sleep(60)\n"});
    ASSERT_TRUE(holder.waitForReadyRead(10000));
}

TEST_F(SearchPathTest, TakenHotkeyIsReportedAndItsDialogCancelSwitchesItOff) {
    SkipFirstStart();
    QProcess holder;
    HoldCtrlAltA(holder);

    Start(korvalen);
    ASSERT_FALSE(ActivateWindow("Korvalen - Err", 20000).isEmpty());
    Xdotool({"key", "Return"});

    const QString dialog = ActivateWindow("Select HotKey");
    ASSERT_FALSE(dialog.isEmpty());
    ClickAt(dialog, 2587.0 / 3255, 2707.0 / 3015);  // the middle of "&Cancel"
    ASSERT_TRUE(WaitUntil([] { return VisibleWindow("Select HotKey").isEmpty(); }, 5000));
    ASSERT_TRUE(WaitUntil([this] { return SettingsText().contains("Enabled=0\r\n"); }, 5000));
    holder.kill();
    holder.waitForFinished(5000);
    Terminate();
    EXPECT_TRUE(SettingsText().contains("[Hotkey]\r\nEnabled=0\r\n"));
}

TEST_F(SearchPathTest, ALogOutWhileTheStartUpBoxIsOpenEndsTheProgramCleanly) {
    SkipFirstStart();
    QProcess holder;
    HoldCtrlAltA(holder);
    Start(korvalen);
    ASSERT_TRUE(WaitUntil([] { return !VisibleWindow("Korvalen - Err").isEmpty(); }, 20000));
    Terminate();
    ExpectStoreClosed();
    holder.kill();
    holder.waitForFinished(5000);
}

}  // namespace
}  // namespace kvtest
