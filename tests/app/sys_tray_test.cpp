/*
 * Exercises SysTray against a live tray host on an X display. The fixture gives the tray an icon
 * and a tooltip and records each mouse signal as a short tag in one log. ShowAndSettle shows the
 * icon and waits until the host has placed it and stopped moving it. Mouse tests drive the real
 * pointer with xdotool and compare the whole log with an expected sequence. Other tests check what
 * show and hide return, the first-draw signal, cut tooltip and balloon texts and balloon
 * time-outs, finding Qt's own top-level widgets by class name.
 */
#include "app/sys_tray.h"

#include <QApplication>
#include <QLabel>
#include <QPixmap>
#include <QProcess>
#include <QSignalSpy>
#include <QStyleHints>
#include <QTest>
#include <QToolTip>
#include <QWidget>

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstdlib>

namespace kv {
namespace {

// Upper bound in milliseconds for each wait on the tray host, xdotool or the X server, so a test
// fails rather than hangs.
constexpr int kWaitMs = 5000;

// Drives the real pointer through the XTEST extension; blanks separate xdotool's arguments.
void Xdotool(const QString& arguments) {
    // A failed ASSERT here leaves only this helper and not the calling test. Arguments are split
    // at single blanks, so "mousemove 700 12 click 1" becomes five arguments and no argument can
    // hold a space.
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), arguments.split(QLatin1Char(' ')));
    ASSERT_TRUE(xdotool.waitForFinished(kWaitMs)) << "xdotool did not finish";
    ASSERT_EQ(xdotool.exitCode(), 0) << xdotool.readAllStandardError().toStdString();
}

// A plain 16 x 16 filled pixmap, which gives the tray host something to embed and draw.
QIcon RedIcon() {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::red);
    return QIcon(pixmap);
}

// Returns the first visible top-level widget whose class inherits the given name, or nullptr.
// Tests use it to find Qt's tray and balloon windows by class name.
QWidget* VisibleTopLevel(const char* className) {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->inherits(className) && widget->isVisible()) {
            return widget;
        }
    }
    return nullptr;
}

// findChildren searches at any depth, so every label under the widget is collected, however it is
// nested.
QStringList LabelTexts(const QWidget* widget) {
    QStringList texts;
    for (const QLabel* label : widget->findChildren<QLabel*>()) {
        texts.append(label->text());
    }
    return texts;
}

// Whether the X server still knows the window.
bool WindowExists(xcb_window_t window) {
    // Opens a connection of its own to the default display and asks it directly. For a window that
    // no longer exists the request fails and the reply is null.
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    xcb_get_window_attributes_reply_t* reply = xcb_get_window_attributes_reply(
        connection, xcb_get_window_attributes(connection, window), nullptr);
    const bool exists = reply != nullptr;
    // std::free of a null reply does nothing, so both outcomes are released the same way.
    std::free(reply);
    xcb_disconnect(connection);
    return exists;
}

class SysTrayTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Without a tray host nothing can be embedded, so every test stops here instead of timing
        // out later.
        ASSERT_TRUE(QSystemTrayIcon::isSystemTrayAvailable()) << "needs a tray host";
        tray_.SetIcon(RedIcon());
        tray_.SetToolTip(QStringLiteral("Korvalen"));
        // Each signal appends a tag with its button number, such as "down1" or "dbl1", so a test
        // compares the whole sequence, order included, with one list.
        QObject::connect(&tray_, &SysTray::MouseDown,
                         [this](int b) { log_ << QStringLiteral("down%1").arg(b); });
        QObject::connect(&tray_, &SysTray::MouseUp,
                         [this](int b) { log_ << QStringLiteral("up%1").arg(b); });
        QObject::connect(&tray_, &SysTray::Click, [this] { log_ << QStringLiteral("click"); });
        QObject::connect(&tray_, &SysTray::DblClick,
                         [this](int b) { log_ << QStringLiteral("dbl%1").arg(b); });
    }

    // Shows the icon and waits until the tray host has placed it and stopped moving it.
    void ShowAndSettle() {
        ASSERT_TRUE(tray_.ShowIcon());
        // trayer sits at the top right of the 1280 x 800 screen, 24 pixels high; before the
        // icon is embedded it is a window of its own at the origin.
        auto inPanel = [&] {
            const QRect now = tray_.Geometry();
            return !now.isEmpty() && now.top() < 24 && now.left() > 640;
        };
        ASSERT_TRUE(QTest::qWaitFor(inPanel, kWaitMs)) << "icon not embedded";
        QRect last = tray_.Geometry();
        // Counts consecutive 50 ms polls with an unchanged rectangle, and any change resets the
        // count. Four in a row, 200 ms without movement, ends the loop; after 100 polls, about 5
        // s, the icon is taken as never settling.
        for (int stable = 0, polls = 0; stable < 4; ++polls) {
            ASSERT_LT(polls, 100) << "icon keeps moving";
            QTest::qWait(50);
            stable = tray_.Geometry() == last ? stable + 1 : 0;
            last = tray_.Geometry();
        }
        // The settled place is checked again, since the host may have moved the icon out of the
        // panel while it settled.
        ASSERT_TRUE(inPanel());
    }

    // A click soon after the previous test's click at the same place would count as the
    // second half of a double click.
    static void LetDoubleClickLapse() {
        // With an interval of 400 ms, for example, this waits 500 ms.
        QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 100);
    }

    // The icon's centre as "x y", ready to go into an xdotool mousemove command.
    QString Center() const {
        const QPoint c = tray_.Geometry().center();
        return QStringLiteral("%1 %2").arg(c.x()).arg(c.y());
    }

    // Only an exact match ends the wait. A log that holds any extra entry never matches, so the
    // call then returns false after kWaitMs.
    bool WaitForLog(const QStringList& expected) {
        return QTest::qWaitFor([&] { return log_ == expected; }, kWaitMs);
    }

    SysTray tray_;
    QStringList log_;
};

TEST_F(SysTrayTest, ShowsOnceAndHidesOnce) {
    // HideIcon and ShowIcon return whether they changed anything: hiding while hidden, or showing
    // a second time, returns false.
    EXPECT_FALSE(tray_.IsShown());
    EXPECT_FALSE(tray_.HideIcon());
    ShowAndSettle();
    EXPECT_TRUE(tray_.IsShown());
    EXPECT_FALSE(tray_.ShowIcon()) << "a second icon";

    QWidget* embedded = VisibleTopLevel("QSystemTrayIconSys");
    ASSERT_NE(embedded, nullptr);
    // The native id of the embedded icon's widget lets WindowExists ask the X server directly
    // whether that window is still there.
    const xcb_window_t window = static_cast<xcb_window_t>(embedded->winId());
    ASSERT_TRUE(WindowExists(window));

    EXPECT_TRUE(tray_.HideIcon());
    EXPECT_FALSE(tray_.IsShown());
    EXPECT_FALSE(tray_.HideIcon());
    // The icon's window leaves the notification area.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !WindowExists(window); }, kWaitMs));
    EXPECT_TRUE(tray_.Geometry().isEmpty());
}

TEST_F(SysTrayTest, ReportsTheIconsFirstDrawAfterEachShow) {
    // IconDrawn fires at the icon's first draw after a show. IconDrawPending is true only between
    // the show and that draw.
    QSignalSpy drawn(&tray_, &SysTray::IconDrawn);
    EXPECT_FALSE(tray_.IconDrawPending()) << "not shown yet";
    ASSERT_TRUE(tray_.ShowIcon());
    EXPECT_TRUE(tray_.IconDrawPending());
    ASSERT_TRUE(drawn.wait(kWaitMs));
    EXPECT_FALSE(tray_.IconDrawPending());

    // Hidden before it was drawn: nothing is left waiting.
    ASSERT_TRUE(tray_.HideIcon());
    ASSERT_TRUE(tray_.ShowIcon());
    EXPECT_TRUE(tray_.IconDrawPending());
    ASSERT_TRUE(tray_.HideIcon());
    EXPECT_FALSE(tray_.IconDrawPending());

    ASSERT_TRUE(tray_.ShowIcon());
    ASSERT_TRUE(drawn.wait(kWaitMs));
    // One signal from the first show and one from the third. The second show, hidden before it was
    // drawn, adds none.
    EXPECT_EQ(drawn.count(), 2);
}

TEST_F(SysTrayTest, LeftClickIsDownUpClick) {
    ShowAndSettle();
    LetDoubleClickLapse();
    // One left click: the log must hold the press, the release and one click, with button 1
    // reported as 1.
    Xdotool(QStringLiteral("mousemove %1 click 1").arg(Center()));
    EXPECT_TRUE(WaitForLog({"down1", "up1", "click"})) << log_.join(' ').toStdString();
}

TEST_F(SysTrayTest, DoubleClickIsReported) {
    ShowAndSettle();
    LetDoubleClickLapse();
    // Two clicks 60 ms apart, inside the double-click interval. The second press is reported as
    // "dbl1" instead of "down1", and its release still brings "up1" and a click.
    Xdotool(QStringLiteral("mousemove %1 click --repeat 2 --delay 60 1").arg(Center()));
    EXPECT_TRUE(WaitForLog({"down1", "up1", "click", "dbl1", "up1", "click"}))
        << log_.join(' ').toStdString();
}

TEST_F(SysTrayTest, RightButtonIsReportedOnReleaseOnly) {
    ShowAndSettle();
    LetDoubleClickLapse();
    // Only the press of button 3, the right button under X. SysTray reports it as button 2, so the
    // log expects "down2".
    Xdotool(QStringLiteral("mousemove %1 mousedown 3").arg(Center()));
    ASSERT_TRUE(WaitForLog({"down2"})) << log_.join(' ').toStdString();
    // The press has been handled completely; nothing it raised may look like a release.
    QCoreApplication::processEvents();
    EXPECT_EQ(log_, QStringList{"down2"});

    Xdotool(QStringLiteral("mouseup 3"));
    EXPECT_TRUE(WaitForLog({"down2", "up2"})) << log_.join(' ').toStdString();
}

TEST_F(SysTrayTest, ToolTipShowsItsFirst127Characters) {
    QString longTip;
    // 200 characters cycling a to z, so the point where the text is cut can be seen in it.
    for (int i = 0; i < 200; ++i) {
        longTip.append(QChar(u'a' + i % 26));
    }
    tray_.SetToolTip(longTip);
    // The stored tooltip keeps all 200 characters; only the text shown is cut.
    EXPECT_EQ(tray_.ToolTip(), longTip);
    ShowAndSettle();
    // Tooltips wake on a pointer movement over the icon: moving onto it only enters it.
    Xdotool(
        QStringLiteral("mousemove 10 400 sleep 0.1 mousemove %1 sleep 0.1 mousemove_relative 1 1")
            .arg(Center()));
    ASSERT_TRUE(QTest::qWaitFor([] { return QToolTip::isVisible(); }, kWaitMs));
    EXPECT_EQ(QToolTip::text(), longTip.left(127));
}

TEST_F(SysTrayTest, BalloonTextsAreCutAndTheTimeOutHidesIt) {
    const QString text = QString(300, QLatin1Char('t'));
    const QString title = QString(100, QLatin1Char('h'));
    // Before the icon is shown no balloon can be placed: ShowBalloon returns false and there is
    // nothing to hide.
    EXPECT_FALSE(tray_.ShowBalloon(text, title, SysTray::kBalloonInfo, 0)) << "icon not shown";
    EXPECT_FALSE(tray_.HideBalloon());

    ShowAndSettle();
    // A 400 ms time-out, with a 300-character message and a 100-character title.
    ASSERT_TRUE(tray_.ShowBalloon(text, title, SysTray::kBalloonInfo, 400));
    EXPECT_TRUE(tray_.IsBalloonShown());
    QWidget* balloon = nullptr;
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return (balloon = VisibleTopLevel("QBalloonTip")); }, kWaitMs));
    const QStringList labels = LabelTexts(balloon);
    EXPECT_TRUE(labels.contains(text.left(255))) << labels.join('|').toStdString();
    EXPECT_TRUE(labels.contains(title.left(63))) << labels.join('|').toStdString();

    // The 400 ms time-out clears IsBalloonShown by itself, after which Qt's balloon widget goes as
    // well and there is nothing left to hide.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !tray_.IsBalloonShown(); }, kWaitMs));
    EXPECT_TRUE(QTest::qWaitFor([] { return VisibleTopLevel("QBalloonTip") == nullptr; }, kWaitMs));
    EXPECT_FALSE(tray_.HideBalloon());
}

TEST_F(SysTrayTest, BalloonWithoutTimeOutStaysUntilHidden) {
    ShowAndSettle();
    ASSERT_TRUE(tray_.ShowBalloon(QStringLiteral("Running"), QStringLiteral("Korvalen"),
                                  SysTray::kBalloonInfo, 0));
    ASSERT_TRUE(QTest::qWaitFor([] { return VisibleTopLevel("QBalloonTip") != nullptr; }, kWaitMs));
    // Well past any time-out of Qt's own.
    QTest::qWait(1500);
    EXPECT_NE(VisibleTopLevel("QBalloonTip"), nullptr);
    EXPECT_TRUE(tray_.IsBalloonShown());

    EXPECT_TRUE(tray_.HideBalloon());
    EXPECT_TRUE(QTest::qWaitFor([] { return VisibleTopLevel("QBalloonTip") == nullptr; }, kWaitMs));
    EXPECT_FALSE(tray_.HideBalloon());

    // A new balloon replaces the one shown.
    ASSERT_TRUE(tray_.ShowBalloon(QStringLiteral("one"), QString(), SysTray::kBalloonNone, 0));
    // Showing "two" while "one" is up leaves only the second text in the visible balloon.
    ASSERT_TRUE(tray_.ShowBalloon(QStringLiteral("two"), QString(), SysTray::kBalloonNone, 0));
    QWidget* balloon = nullptr;
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return (balloon = VisibleTopLevel("QBalloonTip")); }, kWaitMs));
    EXPECT_TRUE(LabelTexts(balloon).contains(QStringLiteral("two")));
    EXPECT_FALSE(LabelTexts(balloon).contains(QStringLiteral("one")));
}

}  // namespace
}  // namespace kv
