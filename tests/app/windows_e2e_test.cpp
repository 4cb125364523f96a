// The tray menu's windows used by a person in a real desktop session: the search manager and
// the settings dialog.
#include "desktop_driver.h"
#include "platform/paths.h"
#include "settings/autostart.h"
#include "support/temp_home.h"

#include <QFileInfo>

namespace kvtest {
namespace {

bool SearchWindowVisible() {
    return !VisibleWindow(kSearchWindowName).isEmpty();
}

class WindowsTest : public DesktopTest {
protected:
    // Shows the search window with the hotkey; with `listKeys`, opens the engine list with
    // Down, presses them there and chooses with Enter; then types a word and searches. Gives
    // the address the browser was sent.
    QString SearchWith(const QString& hotkey, const QStringList& listKeys = {}) {
        const int before = browser->Received().size();
        Xdotool({"key", hotkey});
        EXPECT_FALSE(WaitForActiveWindow(kSearchWindowName).isEmpty());
        if (!listKeys.isEmpty()) {
            EXPECT_TRUE(PressKeyForPopups("Down", 1));
            for (const QString& key : listKeys) Xdotool({"key", key});
            EXPECT_TRUE(PressKeyForPopups("Return", 0));
        }
        Xdotool({"type", "x"});
        Xdotool({"key", "Return"});
        EXPECT_TRUE(browser->WaitForCount(before + 1, 15000));
        EXPECT_TRUE(WaitUntil([] { return !SearchWindowVisible(); }, 5000));
        return browser->Received().value(before);
    }

    QString OpenFromMenu(const QStringList& keys, const QString& title) {
        ChooseFromTrayMenu(keys);
        const QString window = ActivateWindow(title);
        EXPECT_FALSE(window.isEmpty()) << title.toStdString();
        return window;
    }

    // The manager handles its keys in the order they come once it has the focus.
    void PressInManager(const QString& key) {
        ASSERT_FALSE(ActivateWindow("Search Manager").isEmpty());
        Xdotool({"key", key});
    }
};

TEST_F(WindowsTest, ManagerMovesAndRemovesEnginesAndTheSearchListFollows) {
    SkipFirstStart();
    StartAndWaitForTray();
    ASSERT_TRUE(SearchWith("ctrl+alt+a").startsWith("http://www.google.com/"));

    OpenFromMenu({"m"}, "Search Manager");
    PressInManager("Home");
    PressInManager("Down");    // Yahoo
    PressInManager("ctrl+u");  // Yahoo above Google
    // The search box keeps Google chosen; in its engine list Yahoo now stands above it.
    EXPECT_TRUE(SearchWith("ctrl+alt+a", {"Up"}).startsWith("http://www.yahoo.com/"));

    OpenFromMenu({"m"}, "Search Manager");
    PressInManager("Home");
    PressInManager("ctrl+j");  // Yahoo back below Google
    EXPECT_TRUE(SearchWith("ctrl+alt+a", {"Up"}).startsWith("http://www.google.com/"));

    OpenFromMenu({"m"}, "Search Manager");
    PressInManager("Home");
    PressInManager("Down");  // Yahoo
    PressInManager("ctrl+r");
    ASSERT_FALSE(ActivateWindow("Korvalen").isEmpty());
    Xdotool({"key", "Return"});  // Yes
    // The hotkey comes once the box has gone and the manager has the focus back, as a person
    // would press it; otherwise the focus returning to the manager hides the search window.
    ASSERT_TRUE(WaitUntil([] { return VisibleWindow("Korvalen").isEmpty(); }, 10000));
    ASSERT_FALSE(WaitForActiveWindow("Search Manager").isEmpty());
    // Down from Google in the search box now reaches MSN: Yahoo has left the list.
    EXPECT_TRUE(SearchWith("ctrl+alt+a", {"Down"}).startsWith("http://search.msn.com/"));
    Terminate();
}

TEST_F(WindowsTest, SettingsChangeTheHotkeyAndTheLogOnStart) {
    SkipFirstStart();
    StartAndWaitForTray();
    const QString autostart = kv::AutostartFile(kv::AutostartRoot::CurrentUser);

    // Design proportions of the dialog: 5655 x 2535 twips.
    const auto click = [](const QString& window, double x, double y) {
        ClickAt(window, x / 5655, y / 2535);
    };
    QString dialog = OpenFromMenu({"s", "s", "Return"}, "Settings");
    click(dialog, 1267, 727);   // "&Start for current user"
    click(dialog, 3187, 1560);  // "&Super"
    click(dialog, 3787, 2227);  // "&OK"
    ASSERT_TRUE(WaitUntil([] { return VisibleWindow("Settings").isEmpty(); }, 5000));
    EXPECT_TRUE(QFileInfo::exists(autostart));
    EXPECT_TRUE(
        kv::IsAutostart(kv::AutostartRoot::CurrentUser, qEnvironmentVariable("KV_KORVALEN")));
    EXPECT_TRUE(SettingsText().contains("Modifiers=11\r\n"));

    // The old combination no longer reaches the program; the new one does. Had the old one
    // still shown the window, the new one, handled after it, would hide it again.
    Xdotool({"key", "ctrl+alt+a"});
    EXPECT_TRUE(SearchWith("ctrl+alt+super+a").startsWith("http://www.google.com/"));

    dialog = OpenFromMenu({"s", "s", "Return"}, "Settings");
    click(dialog, 1267, 487);   // "&Don't start"
    click(dialog, 3787, 2227);  // "&OK"
    ASSERT_TRUE(WaitUntil([] { return VisibleWindow("Settings").isEmpty(); }, 5000));
    EXPECT_FALSE(QFileInfo::exists(autostart));
    Terminate();
}

}  // namespace
}  // namespace kvtest
