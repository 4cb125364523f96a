// The tray menu and the help windows it opens, as the running program keeps them.
#include "app/application.h"
#include "app/desktop_services.h"
#include "app/frm_systray.h"
#include "app/website_reports.h"
#include "platform/paths.h"
#include "support/http_server.h"
#include "support/qt_printers.h"
#include "support/report_target.h"
#include "ui/dialogs/frm_about.h"
#include "ui/dialogs/frm_report_site.h"
#include "ui/dialogs/frm_tutorial.h"
#include "ui/search/search_window.h"
#include "ui/widgets/link.h"

#include <QAction>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QTest>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cstdlib>

namespace kv {
namespace {

// Starts the whole program for each test and drives its windows the way a user would. SetUp routes
// store messages and message boxes into messages_, and TearDown exits the program and fails the
// test if any message arrived. Choose triggers a tray menu item by its object name, and Click
// left-clicks a push button found by its object name inside a window. The tests cover the
// tutorial's page memory, the About box's reload of the settings, the tray menu opened while the
// search strip hides under X, and the delivery of a site report.
class AppWindowsTest : public testing::Test {
protected:
    void SetUp() override {
        // Both sinks only collect texts; TearDown reports them all at once.
        app_.SetMessageSink([this](const StoreMessage& message) { messages_ << message.text; });
        app_.SetMessageBoxSink(
            [this](QMessageBox::Icon, const QString&, const QString& text) { messages_ << text; });
        // An ASSERT in SetUp stops the test before its body runs.
        ASSERT_EQ(app_.Main(), Application::StartResult::Running);
        ASSERT_NE(app_.Windows(), nullptr);
    }
    void TearDown() override {
        // The program exits first, so messages raised while it shuts down are checked too.
        app_.ExitProgram();
        EXPECT_TRUE(messages_.isEmpty()) << messages_.join('\n').toStdString();
    }

    void Choose(const char* item) {
        // The ASSERT message names the item that has no action.
        QAction* action = app_.Windows()->Systray()->MenuAction(QLatin1String(item));
        ASSERT_NE(action, nullptr) << item;
        action->trigger();
    }
    static void Click(QWidget* window, const char* button) {
        // findChild searches every descendant of the window, not only its direct children.
        auto* target = window->findChild<QPushButton*>(QLatin1String(button));
        ASSERT_NE(target, nullptr) << button;
        QTest::mouseClick(target, Qt::LeftButton);
    }

    // desktop_ is declared before app_, so it is built first and destroyed last, and it outlives
    // the Application that uses its platform.
    DesktopServices desktop_;
    Application app_{desktop_.Platform()};
    QStringList messages_;
};

TEST_F(AppWindowsTest, TheTutorialFromTheMenuOpensWhereItWasLeft) {
    // A first start shows the guide at its first page.
    frmTutorial* tutorial = app_.Windows()->Tutorial();
    ASSERT_NE(tutorial, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(tutorial));
    EXPECT_EQ(tutorial->CurrentPage(), 0);

    // Two Next clicks go from page 0 to page 2; the title counts from 1 and so reads 3/3.
    Click(tutorial, "cmdNext");
    Click(tutorial, "cmdNext");
    ASSERT_EQ(tutorial->CurrentPage(), 2);
    // Choosing the item while the guide is open keeps its page.
    Choose("mnuSystrayHelpTutorial");
    EXPECT_TRUE(tutorial->isVisible());
    EXPECT_EQ(tutorial->CurrentPage(), 2);
    EXPECT_EQ(tutorial->windowTitle(), "Korvalen Tutorial (3/3)");

    // Closed, it was turned back to the first page.
    Click(tutorial, "cmdClose");
    ASSERT_FALSE(tutorial->isVisible());
    // After Close, reopening starts again at page 0.
    Choose("mnuSystrayHelpTutorial");
    EXPECT_TRUE(tutorial->isVisible());
    EXPECT_EQ(tutorial->CurrentPage(), 0);
    EXPECT_EQ(app_.Windows()->Tutorial(), tutorial) << "one guide for the whole run";
}

TEST_F(AppWindowsTest, EachAboutBoxShowsTheMakersAddressesOfItsOpening) {
    Choose("mnuSystrayHelpAbout");
    // A QPointer turns null when the box is deleted, which lets the wait below see it unload.
    QPointer<frmAbout> first = app_.Windows()->About();
    ASSERT_FALSE(first.isNull());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(first.data()));
    EXPECT_EQ(first->findChild<Link*>("lnkWebsite")->Caption(), "https://www.ostrevane.example");
    Choose("mnuSystrayHelpAbout");
    EXPECT_EQ(app_.Windows()->About(), first.data()) << "an open box comes to the front";

    Click(first, "cmdClose");
    // qWaitFor processes events while it polls, for up to 5000 ms.
    ASSERT_TRUE(QTest::qWaitFor([&] { return first.isNull(); }, 5000)) << "closing unloads it";
    EXPECT_EQ(app_.Windows()->About(), nullptr);

    {
        // The block ends before the next opening, so QSettings is destroyed and writes the file
        // before the box reads it.
        QSettings config(UserConfigFile(), QSettings::IniFormat);
        config.setValue("Maker/WebSite", "http://127.0.0.1:8123/");
        config.setValue("Maker/SupportMail", "help@korvalen.test");
    }
    Choose("mnuSystrayHelpAbout");
    frmAbout* second = app_.Windows()->About();
    ASSERT_NE(second, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(second));
    // The caption drops the trailing slash of the stored address, while the e-mail link's address
    // gains a mailto: prefix.
    EXPECT_EQ(second->findChild<Link*>("lnkWebsite")->Caption(), "http://127.0.0.1:8123");
    EXPECT_EQ(second->findChild<Link*>("lnkEmail")->Address(), "mailto:help@korvalen.test");
    // Left open: the program's exit unloads it.
}

// The window X has given the keyboard focus to.
xcb_window_t FocusedWindow() {
    // There is no X11 interface on other platforms; the function then returns XCB_WINDOW_NONE.
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr) return XCB_WINDOW_NONE;
    xcb_connection_t* connection = x11->connection();
    // The reply is allocated by xcb and must be released with free, which accepts null when the
    // request failed.
    xcb_get_input_focus_reply_t* reply =
        xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr);
    xcb_window_t focus = XCB_WINDOW_NONE;
    if (reply != nullptr) focus = reply->focus;
    free(reply);
    return focus;
}

// X takes the focus from the strip as it hides, and the program hears of it a moment later
// (then it closes every menu). A right click on the icon in between: the focus settles away
// from the hidden strip, and the menu is open after that.
TEST_F(AppWindowsTest, TheTrayMenuOpenedAsTheSearchWindowHidesStaysOpen) {
    // The first start's guide would take the focus back from the strip.
    frmTutorial* tutorial = app_.Windows()->Tutorial();
    ASSERT_NE(tutorial, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(tutorial));
    Click(tutorial, "cmdClose");
    frmSystray* systray = app_.Windows()->Systray();
    QMenu& menu = systray->Menu();
    // The same sequence runs twice: once clicking at once, once after the focus has left the
    // strip.
    for (const bool whileFading : {true, false}) {
        SCOPED_TRACE(whileFading ? "clicked while the strip fades"
                                 : "clicked once X moved the focus");
        systray->ShowAction();
        frmSearch* strip = app_.Windows()->ExistingSearchWindow();
        ASSERT_NE(strip, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return strip->isActiveWindow(); }, 20000));

        strip->HideMe();  // a search was sent
        if (!whileFading) {
            // The hiding is finished at once, and the test waits until X reports the focus on
            // another window before processing the pending events.
            strip->FinishHiding();
            const auto stripWindow = static_cast<xcb_window_t>(strip->winId());
            ASSERT_TRUE(QTest::qWaitFor([&] { return FocusedWindow() != stripWindow; }, 10000));
            QCoreApplication::processEvents();
        }
        // The program must still count itself active just before the click.
        ASSERT_EQ(QGuiApplication::applicationState(), Qt::ApplicationActive);
        // Emitting the tray's right mouse-up stands for the right click on the icon.
        emit systray->Tray().MouseUp(SysTray::kRight);
        EXPECT_FALSE(strip->isVisible());
        // Only after the program goes inactive has the focus loss been heard, so the menu's
        // visibility after that is what the test checks.
        ASSERT_TRUE(QTest::qWaitFor(
            [] { return QGuiApplication::applicationState() != Qt::ApplicationActive; }, 10000))
            << "the program heard that the hidden strip lost the focus";
        EXPECT_TRUE(QTest::qWaitFor([&] { return menu.isVisible(); }, 5000));
        // Hiding the menu lets the next round start with it closed.
        menu.hide();
    }
}

TEST_F(AppWindowsTest, AReportOutlivesTheCaptureBrowserAndEndsInTheTray) {
    kvtest::LocalHttpServer server;
    server.SetResponseBody("<html><body>1</body></html>");
    // Reports go to a path on the local server, which answers every request with the same small
    // page.
    kvtest::PointReportsAt(server.BaseUrl().toString() + "/korvalen/report-site");
    SysTray& tray = app_.Windows()->Systray()->Tray();
    ASSERT_TRUE(QTest::qWaitFor([&] { return tray.IsShown(); }, 20000));
    // An ASSERT inside this lambda returns only from the lambda, not from the test.
    auto sendReport = [&](const QString& address) {
        app_.Windows()->OpenReport(address);
        frmReportSite* dialog = app_.Windows()->Reports()->Dialog();
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
        EXPECT_EQ(dialog->findChild<QLabel*>("lblAddress")->text(), address);
        Click(dialog, "cmdReport");
        EXPECT_FALSE(dialog->isVisible());
    };

    // The capture browser is open: its status bar takes the line.
    QStringList statusLine;
    // Returning true says the status bar took the line, so no balloon should appear.
    app_.Windows()->SetReportStatusLine([&](const QString& text) {
        statusLine << text;
        return true;
    });
    // Hiding any earlier balloon keeps it from passing the balloon checks.
    tray.HideBalloon();
    sendReport("http://one.example/");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !statusLine.isEmpty(); }, 20000));
    EXPECT_EQ(statusLine, QStringList{"An incompatible website has been successfully reported."});
    EXPECT_FALSE(tray.IsBalloonShown());

    // Closed by the time the answer came: the tray tells it.
    app_.Windows()->SetReportStatusLine([](const QString&) { return false; });
    // Here the sink returns false, as for a closed browser, so the tray's balloon must carry the
    // result.
    sendReport("http://two.example/");
    ASSERT_TRUE(QTest::qWaitFor([&] { return tray.IsBalloonShown(); }, 20000));
    // Both reports reached the server.
    EXPECT_EQ(server.Requests().size(), 2);
}

}  // namespace
}  // namespace kv
