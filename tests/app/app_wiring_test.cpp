// The tray's actions and the order of the exit, with the desktop's services stood in for:
// recorded key grabs, browser and clipboard, and a tray icon that no notification area shows.
#include "app/app_windows.h"
#include "app/application.h"
#include "app/frm_systray.h"
#include "app/platform_services.h"
#include "app/sys_tray.h"
#include "platform/clipboard_reader.h"
#include "platform/maker_addresses.h"
#include "platform/paths.h"
#include "settings/settings_store.h"
#include "store/engine_store.h"
#include "support/qt_printers.h"
#include "support/recording_launcher.h"
#include "support/temp_home.h"
#include "ui/dialogs/frm_about.h"
#include "ui/dialogs/frm_settings.h"
#include "ui/dialogs/frm_tutorial.h"
#include "ui/fake_global_hotkeys.h"
#include "ui/manager/frm_engines.h"
#include "ui/search/search.h"
#include "ui/search/search_window.h"

#include <QAction>
#include <QCoreApplication>
#include <QSettings>

#include <gtest/gtest.h>

#include <functional>

namespace kv {
namespace {

// Answers only when the test says so, as a slow clipboard owner would.
class ManualClipboard : public ClipboardReader {
public:
    void Request() override { ++requests; }
    int requests = 0;
};

// Notes each release of a key grab in the shared log of the exit.
class LoggingHotkeys : public kvtest::FakeGlobalHotkeys {
public:
    explicit LoggingHotkeys(QStringList& log) : log_(log) {}
    bool Ungrab(int id) override {
        const bool released = FakeGlobalHotkeys::Ungrab(id);
        if (released) log_ << QStringLiteral("hotkey %1").arg(id);
        return released;
    }

private:
    QStringList& log_;
};

// Public: the table of menu items reads it from lambdas.
class AppWiringTest : public testing::Test {
public:
    // SetUp runs before each test's body, and Main reads the user config as it starts, so the
    // flags must be written before Main is called.
    void SetUp() override {
        // A later start: neither the tutorial nor the no-tray notice is shown by itself.
        QSettings config(UserConfigFile(), QSettings::IniFormat);
        config.setValue(QStringLiteral("FirstStartDone"), QStringLiteral("1"));
        config.setValue(QStringLiteral("NoTrayNoticeDone"), QStringLiteral("1"));
        // sync writes the flags to the file now, so they are there before Main starts rather than
        // only when this QSettings goes out of scope.
        config.sync();
        // Every message box is collected here instead of being shown. TearDown fails the test if
        // any is left, so a test that expects a box must clear boxes_ itself, as the
        // browser-failure test does.
        app_.SetMessageBoxSink(
            [this](QMessageBox::Icon, const QString&, const QString& text) { boxes_ << text; });
        // A fatal failure in SetUp keeps the test body from running. Windows() dereferences
        // without a check, so the non-null assertion guards every test.
        ASSERT_EQ(app_.Main(), Application::StartResult::Running);
        ASSERT_NE(app_.Windows(), nullptr);
    }
    // ExitProgram only asks for the exit and Shutdown does the unloading. The exit test has
    // already called both, so here they run a second time.
    void TearDown() override {
        app_.ExitProgram();
        app_.Shutdown();
        EXPECT_TRUE(boxes_.isEmpty()) << boxes_.join('\n').toStdString();
    }

    AppWindows& Windows() { return *app_.Windows(); }
    // Finds the tray menu item by its object name and fires it as a click would. ASSERT_NE returns
    // only from Choose, so the calling test goes on after an item is missing.
    void Choose(const char* item) {
        QAction* action = Windows().Systray()->MenuAction(QLatin1String(item));
        ASSERT_NE(action, nullptr) << item;
        action->trigger();
    }
    // Creates no window. It is false both when no search window exists yet and when one exists but
    // is hidden.
    bool SearchShown() {
        return Windows().ExistingSearchWindow() != nullptr &&
               Windows().ExistingSearchWindow()->SearchShown();
    }

    // One list for the whole exit order: LoggingHotkeys writes key releases into it and the exit
    // test writes window destructions into it, so the two can be ordered against each other.
    QStringList exitLog_;
    // Declared after exitLog_, so the list it keeps a reference to is built first and destroyed
    // last.
    LoggingHotkeys hotkeys_{exitLog_};
    kvtest::RecordingLauncher browser_;
    ManualClipboard clipboard_;
    SysTray tray_;
    // Declared after the four services, so they are built before the application that is handed
    // them and destroyed after it.
    Application app_{PlatformServices{hotkeys_, browser_, clipboard_, tray_}};
    QStringList boxes_;
};

TEST_F(AppWiringTest, TheHotkeyIsGrabbedAtStartAndItsPressTogglesTheSearchWindow) {
    const auto grabs = hotkeys_.Grabs();
    ASSERT_EQ(grabs.count(1), 1u);
    EXPECT_EQ(grabs.at(1), std::make_pair(GlobalHotkeys::kAlt | GlobalHotkeys::kControl, 65));

    // Only id 1 is the application's grab. Its first press shows the window, a press of another id
    // changes nothing, and its second press hides the window again.
    emit hotkeys_.Pressed(1);
    EXPECT_TRUE(SearchShown());
    emit hotkeys_.Pressed(2);  // not ours
    EXPECT_TRUE(SearchShown());
    emit hotkeys_.Pressed(1);
    EXPECT_FALSE(SearchShown());
}

TEST_F(AppWiringTest, ClicksOnTheTrayIconShowTheSearchWindowAndNeverHideIt) {
    emit tray_.Click();
    EXPECT_TRUE(SearchShown());
    emit tray_.DblClick(SysTray::kLeft);
    EXPECT_TRUE(SearchShown());
    emit tray_.Click();
    EXPECT_TRUE(SearchShown());

    // The context menu opens on the right button's release, not on its press. It is hidden at the
    // end so that an open menu does not outlive the test.
    EXPECT_FALSE(Windows().Systray()->Menu().isVisible());
    emit tray_.MouseDown(SysTray::kRight);
    EXPECT_FALSE(Windows().Systray()->Menu().isVisible()) << "the press alone opens nothing";
    emit tray_.MouseUp(SysTray::kRight);
    EXPECT_TRUE(Windows().Systray()->Menu().isVisible());
    Windows().Systray()->Menu().hide();
}

TEST_F(AppWiringTest, EachTrayMenuItemReachesItsWindowOrAction) {
    struct Case {
        const char* item;
        std::function<bool(AppWiringTest&)> done;
    };
    // All items run in this order in one application, so windows opened by earlier items stay
    // open. LeftTop is chosen just before Center, so Center's check starts false whatever the
    // position was at start. Exit comes last because the application keeps running after it until
    // TearDown calls Shutdown.
    const Case cases[] = {
        {"mnuSystrayShow", [](AppWiringTest& t) { return t.SearchShown(); }},
        {"mnuSystraySearches",
         [](AppWiringTest& t) {
             return t.Windows().Manager() != nullptr && t.Windows().Manager()->isVisible();
         }},
        {"mnuSystraySettings",
         [](AppWiringTest& t) {
             return t.Windows().Settings() != nullptr && t.Windows().Settings()->isVisible();
         }},
        {"mnuSystrayHelpTutorial",
         [](AppWiringTest& t) {
             return t.Windows().Tutorial() != nullptr && t.Windows().Tutorial()->isVisible();
         }},
        {"mnuSystrayHelpAbout",
         [](AppWiringTest& t) {
             return t.Windows().About() != nullptr && t.Windows().About()->isVisible();
         }},
        {"mnuSystrayPositionLeftTop",
         [](AppWiringTest& t) { return t.app_.Settings().frmSearchPosition == 4; }},
        {"mnuSystrayPositionCenter",
         [](AppWiringTest& t) { return t.app_.Settings().frmSearchPosition == 0; }},
        {"mnuSystrayHelpEmail",
         [](AppWiringTest& t) {
             return t.browser_.targets.value(0) == QStringLiteral("mailto:") + SupportMail();
         }},
        {"mnuSystrayHelpWebsite",
         [](AppWiringTest& t) { return t.browser_.targets.value(0) == MakerWebSite(); }},
        {"mnuSystrayHelpUpdate",
         [](AppWiringTest& t) { return t.browser_.targets.value(0) == UpdatePage(); }},
        {"mnuSystrayExit", [](AppWiringTest& t) { return t.app_.Exiting(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        // Cleared each round, so that value(0) holds what this item opened and not an earlier
        // item's target.
        browser_.targets.clear();
        // ASSERT ends the whole test at the first item whose effect was present before it was
        // chosen.
        ASSERT_FALSE(c.done(*this)) << "already done before the item was chosen";
        Choose(c.item);
        EXPECT_TRUE(c.done(*this));
    }
    EXPECT_TRUE(boxes_.isEmpty());
}

TEST_F(AppWiringTest, AFailedBrowserStartIsToldToTheUser) {
    browser_.succeed = false;
    Choose("mnuSystrayHelpWebsite");
    // The box's exact text is checked. Clearing boxes_ keeps TearDown's check for unexpected boxes
    // from failing on it.
    EXPECT_EQ(boxes_, QStringList{"No browser could be started."});
    boxes_.clear();
}

TEST_F(AppWiringTest, AutoPasteTakesTheTextTheClipboardGivesLater) {
    // Set on the live settings after start. The click that follows reads it and asks the clipboard
    // once.
    app_.Settings().frmSearchAutoPaste = true;
    emit tray_.Click();
    ASSERT_TRUE(SearchShown());
    EXPECT_EQ(clipboard_.requests, 1);
    // The text reaches the search box only when the reader answers, here with success, well after
    // the window was shown.
    emit clipboard_.TextRead(true, QStringLiteral("pasted words"));
    EXPECT_EQ(Windows().ExistingSearchWindow()->SearchBox()->Text(), "pasted words");
}

TEST_F(AppWiringTest, ExitUnloadsTheWindowsInOrderThenSavesWhatTheyLeftInTheSettings) {
    // Opens each window the exit is expected to unload, so that each one can be watched.
    for (const char* item : {"mnuSystrayShow", "mnuSystraySearches", "mnuSystraySettings",
                             "mnuSystrayHelpTutorial", "mnuSystrayHelpAbout"}) {
        Choose(item);
    }
    const auto logDestruction = [this](QObject* window, const QString& name) {
        // A failed ASSERT here returns only from the lambda; the test itself goes on.
        ASSERT_NE(window, nullptr) << name.toStdString();
        // name is copied into the slot because the parameter it refers to is gone once
        // logDestruction returns.
        QObject::connect(window, &QObject::destroyed, [this, name] { exitLog_ << name; });
    };
    logDestruction(Windows().About(), "About");
    logDestruction(Windows().Manager(), "manager");
    logDestruction(Windows().Settings(), "settings dialog");
    logDestruction(Windows().Tutorial(), "tutorial");
    logDestruction(Windows().ExistingSearchWindow(), "search window");
    // The last window to go changes a setting as it goes: the save must still see it.
    QObject::connect(Windows().ExistingSearchWindow(), &QObject::destroyed,
                     [this] { app_.Settings().frmSearchWidth = 333; });

    Choose("mnuSystrayExit");
    ASSERT_TRUE(app_.Exiting());
    // ExitProgram is called from inside the menu action's own handler; everything is torn down
    // later, by Shutdown.
    EXPECT_TRUE(exitLog_.isEmpty()) << "nothing is unloaded inside the menu's own handler";
    app_.Shutdown();

    // The key release falls between the settings dialog and the tutorial. It is logged only
    // because LoggingHotkeys saw a real release of grab 1.
    EXPECT_EQ(exitLog_, (QStringList{"About", "manager", "settings dialog", "hotkey 1", "tutorial",
                                     "search window"}));
    EXPECT_TRUE(hotkeys_.Grabs().empty());
    EXPECT_TRUE(app_.StoreClosed());

    // A fresh EngineStore reads the file on disk after Shutdown has closed it. So 333, set while
    // the search window was being destroyed, is checked in what was saved and not in memory.
    EngineStore reopened;
    ASSERT_TRUE(reopened.OpenStore(kvtest::TempHome::Current().StorePath()));
    SettingsRecord saved;
    SettingsStore::ReadSettingsText(reopened.ReadSettingsText(), saved);
    EXPECT_EQ(saved.frmSearchWidth, 333);
}

}  // namespace
}  // namespace kv
