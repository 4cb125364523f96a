// The search window made ahead of its first show, once start-up is done.
#include "app/app_windows.h"
#include "app/application.h"
#include "app/desktop_services.h"
#include "app/frm_systray.h"
#include "platform/paths.h"
#include "ui/search/search_window.h"

#include <QApplication>
#include <QEvent>
#include <QSettings>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace kv {
namespace {

constexpr int kWaitMs = 10000;
// The class of the widget Qt embeds into an XEmbed notification area for a tray icon.
constexpr char kTrayIconClass[] = "QSystemTrayIconSys";

// Notes, at the tray icon's first paint, whether the search window existed by then.
class FirstIconPaint : public QObject {
public:
    explicit FirstIconPaint(const Application& app) : app_(app) { qApp->installEventFilter(this); }
    ~FirstIconPaint() override { qApp->removeEventFilter(this); }

    std::optional<bool> searchExisted;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!searchExisted && event->type() == QEvent::Paint && watched->inherits(kTrayIconClass))
            searchExisted =
                app_.Windows() != nullptr && app_.Windows()->ExistingSearchWindow() != nullptr;
        return false;
    }

private:
    const Application& app_;
};

class SearchWindowPrebuildTest : public testing::Test {
protected:
    void SetUp() override {
        // A later start: no tutorial window competing with the search window.
        QSettings config(UserConfigFile(), QSettings::IniFormat);
        config.setValue(QStringLiteral("FirstStartDone"), QStringLiteral("1"));
        config.sync();
        app_ = std::make_unique<Application>(desktop_.Platform());
        app_->SetMessageBoxSink(
            [this](QMessageBox::Icon, const QString&, const QString& text) { boxes_ << text; });
    }
    void TearDown() override {
        app_->ExitProgram();
        app_.reset();
        // Whatever is still queued must not reach the windows that are gone.
        QCoreApplication::sendPostedEvents();
        EXPECT_TRUE(boxes_.isEmpty()) << boxes_.join(QLatin1Char('\n')).toStdString();
    }

    DesktopServices desktop_;
    std::unique_ptr<Application> app_;
    QStringList boxes_;
};

TEST_F(SearchWindowPrebuildTest, TheSearchWindowIsBuiltHiddenOnlyAfterTheTrayIconIsDrawn) {
    ASSERT_TRUE(QSystemTrayIcon::isSystemTrayAvailable()) << "needs a tray host";
    FirstIconPaint iconPaint(*app_);
    ASSERT_EQ(app_->Main(), Application::StartResult::Running);
    AppWindows& windows = *app_->Windows();
    EXPECT_EQ(windows.ExistingSearchWindow(), nullptr) << "built during start-up, before the icon";

    ASSERT_TRUE(
        QTest::qWaitFor([&] { return windows.ExistingSearchWindow() != nullptr; }, kWaitMs));
    ASSERT_TRUE(iconPaint.searchExisted.has_value()) << "the icon was never drawn";
    EXPECT_FALSE(*iconPaint.searchExisted) << "built before the icon was drawn";
    frmSearch* search = windows.ExistingSearchWindow();
    EXPECT_FALSE(search->isVisible());
    EXPECT_FALSE(search->SearchShown());
    EXPECT_TRUE(search->testAttribute(Qt::WA_WState_Created)) << "no native window yet";

    // The tray's Show action uses the window built ahead, and shows it.
    windows.Systray()->ShowAction();
    EXPECT_EQ(windows.ExistingSearchWindow(), search);
    EXPECT_TRUE(QTest::qWaitForWindowExposed(search, kWaitMs));
}

TEST_F(SearchWindowPrebuildTest, AShowBeforeTheLoopRunsBuildsTheWindowAtOnceAndOnlyOnce) {
    ASSERT_EQ(app_->Main(), Application::StartResult::Running);
    AppWindows& windows = *app_->Windows();
    windows.Systray()->ShowAction();
    frmSearch* search = windows.ExistingSearchWindow();
    ASSERT_NE(search, nullptr);
    EXPECT_TRUE(search->SearchShown());

    // Once the icon is drawn the build that was due finds the window made and leaves it be.
    SysTray& tray = windows.Systray()->Tray();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !tray.IconDrawPending(); }, kWaitMs));
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(windows.ExistingSearchWindow(), search);
    EXPECT_TRUE(search->SearchShown());
    EXPECT_TRUE(QTest::qWaitForWindowExposed(search, kWaitMs));
}

TEST_F(SearchWindowPrebuildTest, LeavingBeforeTheIconIsDrawnBuildsNoSearchWindow) {
    ASSERT_EQ(app_->Main(), Application::StartResult::Running);
    app_->ExitProgram();
    // The icon stays up until the shutdown, so its first paint still comes, and with it the
    // build that was due.
    SysTray& tray = app_->Windows()->Systray()->Tray();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !tray.IconDrawPending(); }, kWaitMs));
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(app_->Windows()->ExistingSearchWindow(), nullptr);

    app_->Shutdown();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(app_->Windows()->ExistingSearchWindow(), nullptr);
}

}  // namespace
}  // namespace kv
