// Every window of the program shows its texts whole, at the desktop's font and at one half as
// large again: the designs' places were made for a narrower font than a Linux desktop's.
#include "support/window_texts.h"
#include "app/app_windows.h"
#include "app/application.h"
#include "app/desktop_services.h"
#include "app/frm_systray.h"
#include "ui/dialogs/frm_about.h"
#include "ui/dialogs/frm_hot_key.h"
#include "ui/dialogs/frm_report_site.h"
#include "ui/dialogs/frm_settings.h"
#include "ui/dialogs/frm_tutorial.h"
#include "ui/manager/frm_engines.h"
#include "ui/search/search_window.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QSet>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace kv {
namespace {

// Runs once for each font scale. The scaled font is set application-wide before the program
// starts, so every window is built with it.
class WindowTextsTest : public testing::TestWithParam<double> {
protected:
    void SetUp() override {
        QFont font = defaultFont_;
        font.setPointSizeF(font.pointSizeF() * GetParam());
        QApplication::setFont(font);
        // The program starts in full and must reach Running. Any message it would show is
        // collected instead, and TearDown fails the test if there is one.
        app_ = std::make_unique<Application>(desktop_.Platform());
        app_->SetMessageSink([this](const StoreMessage& message) { messages_ << message.text; });
        app_->SetMessageBoxSink(
            [this](QMessageBox::Icon, const QString&, const QString& text) { messages_ << text; });
        ASSERT_EQ(app_->Main(), Application::StartResult::Running);
        ASSERT_NE(app_->Windows(), nullptr);
    }
    void TearDown() override {
        // Windows are closed before ExitProgram, and deferred deletions run after the reset, so no
        // window outlives the test. The default font is then restored for the next run.
        for (QWidget* window : QApplication::topLevelWidgets()) window->close();
        app_->ExitProgram();
        app_.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::setFont(defaultFont_);
        EXPECT_TRUE(messages_.isEmpty()) << messages_.join('\n').toStdString();
    }

    // Checks every window that is shown now; `when` tells which state of the program it was.
    // Notes the class of each window it checked.
    void ExpectWholeTexts(const QString& when) {
        // Held as QPointer because waiting for exposure runs the event loop, and a window deleted
        // meanwhile must fail the check instead of being used.
        QList<QPointer<QWidget>> shown;
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (window->isVisible()) shown << window;
        }
        for (const QPointer<QWidget>& window : shown) {
            ASSERT_FALSE(window.isNull());
            ASSERT_TRUE(QTest::qWaitForWindowExposed(window))
                << window->windowTitle().toStdString();
            // The class name goes into checked_ so that the test can later show that each kind of
            // window was reached.
            checked_ << QLatin1String(window->metaObject()->className());
            const QStringList problems = kvtest::TextProblems(window);
            EXPECT_TRUE(problems.isEmpty())
                << when.toStdString() << ", window \"" << window->windowTitle().toStdString()
                << "\":\n  " << problems.join("\n  ").toStdString();
        }
    }

    const QFont defaultFont_ = QApplication::font();
    DesktopServices desktop_;
    std::unique_ptr<Application> app_;
    QStringList messages_;
    QSet<QString> checked_;
};

TEST_P(WindowTextsTest, EveryWindowShowsItsWholeTexts) {
    AppWindows& windows = *app_->Windows();
    // The tutorial, shown at a first start, page by page.
    frmTutorial* tutorial = windows.Tutorial();
    ASSERT_NE(tutorial, nullptr);
    // Each tutorial page is shown and checked in turn, since only one page is visible at a time.
    for (int page = 0; page < frmTutorial::kPageCount; ++page) {
        tutorial->ShowMe(page);
        ExpectWholeTexts(QStringLiteral("tutorial page %1").arg(page + 1));
    }
    tutorial->close();

    // The about box is opened through its tray menu action, found by object name.
    windows.Systray()->MenuAction(QStringLiteral("mnuSystrayHelpAbout"))->trigger();
    windows.OpenSettings();
    windows.OpenReport(QStringLiteral("https://www.example.com/a/page"));
    windows.ManageSearches();
    frmSearch* search = windows.SearchWindow();
    ASSERT_NE(search, nullptr);
    search->ShowMe();
    ExpectWholeTexts(QStringLiteral("about, settings, report, manager and search"));

    // The settings' rule for a compositor that places windows itself, and the hotkey dialog.
    ASSERT_NE(windows.Settings(), nullptr);
    windows.Settings()->ShowCompositorRule(
        QStringLiteral("sway"),
        QStringLiteral("for_window [app_id=\"korvalen\"] move position 0 0"));
    frmHotKey* hotkey = frmHotKey::ShowNew(app_->Settings(), app_->SettingsPersistence(),
                                           windows.Systray()->Hotkey(), {});
    ASSERT_NE(hotkey, nullptr);
    windows.Manager()->ImportSearches();
    ExpectWholeTexts(QStringLiteral("compositor rule, hotkey dialog and import"));

    // Class names from metaObject include the namespace. A window never shown in any state leaves
    // its name missing here.
    for (const char* window :
         {"kv::frmTutorial", "kv::frmAbout", "kv::frmSettings", "kv::frmReportSite",
          "kv::frmEngines", "kv::frmSearch", "kv::frmHotKey", "kv::ImportSearchesDialog"}) {
        EXPECT_TRUE(checked_.contains(QLatin1String(window))) << window << " was not checked";
    }
}

// Names the two runs. A factor of 1.5 turns a 10 pt desktop font into 15 pt.
INSTANTIATE_TEST_SUITE_P(FontSizes, WindowTextsTest, testing::Values(1.0, 1.5),
                         [](const testing::TestParamInfo<double>& info) {
                             return info.param == 1.0 ? std::string("DesktopFont")
                                                      : std::string("HalfAsLargeAgain");
                         });

}  // namespace
}  // namespace kv
