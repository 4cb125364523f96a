// The help windows of the tray menu as the running program keeps them.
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
#include "ui/widgets/link.h"

#include <QAction>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QTest>

#include <gtest/gtest.h>

namespace kv {
namespace {

class AppWindowsTest : public testing::Test {
protected:
    void SetUp() override {
        app_.SetMessageSink([this](const StoreMessage& message) { messages_ << message.text; });
        app_.SetMessageBoxSink(
            [this](QMessageBox::Icon, const QString&, const QString& text) { messages_ << text; });
        ASSERT_EQ(app_.Main(), Application::StartResult::Running);
        ASSERT_NE(app_.Windows(), nullptr);
    }
    void TearDown() override {
        app_.ExitProgram();
        EXPECT_TRUE(messages_.isEmpty()) << messages_.join('\n').toStdString();
    }

    void Choose(const char* item) {
        QAction* action = app_.Windows()->Systray()->MenuAction(QLatin1String(item));
        ASSERT_NE(action, nullptr) << item;
        action->trigger();
    }
    static void Click(QWidget* window, const char* button) {
        auto* target = window->findChild<QPushButton*>(QLatin1String(button));
        ASSERT_NE(target, nullptr) << button;
        QTest::mouseClick(target, Qt::LeftButton);
    }

    DesktopServices desktop_;
    Application app_{desktop_.Services()};
    QStringList messages_;
};

TEST_F(AppWindowsTest, TheTutorialFromTheMenuOpensWhereItWasLeft) {
    // A first start shows the guide at its first page.
    frmTutorial* tutorial = app_.Windows()->Tutorial();
    ASSERT_NE(tutorial, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(tutorial));
    EXPECT_EQ(tutorial->CurrentPage(), 0);

    Click(tutorial, "cmdNext");
    Click(tutorial, "cmdNext");
    ASSERT_EQ(tutorial->CurrentPage(), 2);
    Choose("mnuSystrayHelpTutorial");
    EXPECT_TRUE(tutorial->isVisible());
    EXPECT_EQ(tutorial->CurrentPage(), 2);
    EXPECT_EQ(tutorial->windowTitle(), "Korvalen Tutorial (3/3)");

    // Closed, it was turned back to the first page.
    Click(tutorial, "cmdClose");
    ASSERT_FALSE(tutorial->isVisible());
    Choose("mnuSystrayHelpTutorial");
    EXPECT_TRUE(tutorial->isVisible());
    EXPECT_EQ(tutorial->CurrentPage(), 0);
    EXPECT_EQ(app_.Windows()->Tutorial(), tutorial) << "one guide for the whole run";
}

TEST_F(AppWindowsTest, EachAboutBoxShowsTheMakersAddressesOfItsOpening) {
    Choose("mnuSystrayHelpAbout");
    QPointer<frmAbout> first = app_.Windows()->About();
    ASSERT_FALSE(first.isNull());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(first.data()));
    EXPECT_EQ(first->findChild<Link*>("lnkWebsite")->Caption(), "https://www.ostrevane.example");
    Choose("mnuSystrayHelpAbout");
    EXPECT_EQ(app_.Windows()->About(), first.data()) << "an open box comes to the front";

    Click(first, "cmdClose");
    ASSERT_TRUE(QTest::qWaitFor([&] { return first.isNull(); }, 5000)) << "closing unloads it";
    EXPECT_EQ(app_.Windows()->About(), nullptr);

    {
        QSettings config(UserConfigFile(), QSettings::IniFormat);
        config.setValue("Maker/WebSite", "http://127.0.0.1:8123/");
        config.setValue("Maker/SupportMail", "help@korvalen.test");
    }
    Choose("mnuSystrayHelpAbout");
    frmAbout* second = app_.Windows()->About();
    ASSERT_NE(second, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(second));
    EXPECT_EQ(second->findChild<Link*>("lnkWebsite")->Caption(), "http://127.0.0.1:8123");
    EXPECT_EQ(second->findChild<Link*>("lnkEmail")->Address(), "mailto:help@korvalen.test");
    // Left open: the program's exit unloads it.
}

TEST_F(AppWindowsTest, AReportOutlivesTheCaptureBrowserAndEndsInTheTray) {
    kvtest::LocalHttpServer server;
    server.SetResponseBody("<html><body>1</body></html>");
    kvtest::PointReportsAt(server.BaseUrl().toString() + "/korvalen/report-site");
    SysTray& tray = app_.Windows()->Systray()->Tray();
    ASSERT_TRUE(QTest::qWaitFor([&] { return tray.IsShown(); }, 20000));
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
    app_.Windows()->SetReportStatusLine([&](const QString& text) {
        statusLine << text;
        return true;
    });
    tray.HideBalloon();
    sendReport("http://one.example/");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !statusLine.isEmpty(); }, 20000));
    EXPECT_EQ(statusLine, QStringList{"An incompatible website has been successfully reported."});
    EXPECT_FALSE(tray.IsBalloonShown());

    // Closed by the time the answer came: the tray tells it.
    app_.Windows()->SetReportStatusLine([](const QString&) { return false; });
    sendReport("http://two.example/");
    ASSERT_TRUE(QTest::qWaitFor([&] { return tray.IsBalloonShown(); }, 20000));
    EXPECT_EQ(server.Requests().size(), 2);
}

}  // namespace
}  // namespace kv
