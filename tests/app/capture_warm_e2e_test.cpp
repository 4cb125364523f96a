// The capture browser's process as the user meets it through the real programs: started
// hidden with the search manager and ended with it, serving Add at once; a capture window open
// when the manager closes lives on; the window's Help shows the tray program's tutorial; the
// window keeps its address list, place and size from one process to the next.
#include "capture_driver.h"

#include "platform/paths.h"
#include "support/child_processes.h"

#include <QApplication>
#include <QSettings>
#include <QStyle>

#include <algorithm>

namespace kvtest {
namespace {

// A process and all its descendants: the capture browser and its web engine's helpers.
QList<qint64> Family(qint64 pid) {
    QList<qint64> family{pid};
    for (qsizetype i = 0; i < family.size(); ++i) family += ChildrenOf(family.at(i));
    return family;
}

qint64 WindowPid(const QString& window) {
    return Xdotool({"getwindowpid", window}).toLongLong();
}

class CaptureWarmTest : public CaptureDesktopTest {
protected:
    // The capture processes the tray program runs (the kernel keeps 15 characters of a name).
    QList<qint64> CaptureProcesses() {
        QList<qint64> found;
        for (qint64 child : ChildrenOf(korvalen.processId())) {
            QFile comm(QStringLiteral("/proc/%1/comm").arg(child));
            if (comm.open(QIODevice::ReadOnly) && comm.readAll().startsWith("korvalen-captur"))
                found.append(child);
        }
        return found;
    }
    // Waits for one capture process whose web engine has started its helpers; gives its ID.
    qint64 WaitForWarmProcess() {
        qint64 pid = 0;
        EXPECT_TRUE(WaitUntil(
            [&] {
                const QList<qint64> running = CaptureProcesses();
                pid = running.size() == 1 ? running.first() : 0;
                return pid != 0 && Family(pid).size() > 1;
            },
            kPageWaitMs))
            << "a capture process with its web engine runs";
        return pid;
    }
    static bool AllEnded(const QList<qint64>& family) {
        return std::none_of(family.begin(), family.end(), IsRunning);
    }
    void CloseManager() {
        ASSERT_FALSE(ActivateWindow("Search Manager").isEmpty());
        Xdotool({"key", "Escape"});
        ASSERT_TRUE(WaitUntil([] { return VisibleWindow("Search Manager").isEmpty(); }, 10000));
    }
};

TEST_F(CaptureWarmTest, TheCaptureProcessRunsHiddenWhileTheManagerIsOpenAndServesAdd) {
    server.SetPage("/find.html", SitePage("<form action=\"/find\" method=\"get\">", "", ""));
    StartAndWaitForTray();
    EXPECT_TRUE(CaptureProcesses().isEmpty());

    OpenManager();
    const qint64 first = WaitForWarmProcess();
    ASSERT_GT(first, 0);
    EXPECT_TRUE(VisibleWindow("Add Search").isEmpty()) << "nothing is shown";
    const QList<qint64> family = Family(first);
    CloseManager();
    EXPECT_TRUE(WaitUntil([&] { return AllEnded(family); }, 30000))
        << "the capture process and its web engine ended with the manager";
    EXPECT_TRUE(CaptureProcesses().isEmpty());

    // Opened again: a new process waits, and Add goes to it, end to end.
    OpenManager();
    const qint64 warm = WaitForWarmProcess();
    ASSERT_GT(warm, 0);
    EXPECT_NE(warm, first);
    const int engines = EngineCount();
    const QString manager = AddEngineFrom("/find.html");
    if (HasFailure()) return;
    EXPECT_EQ(EngineCount(), engines + 1);
    EXPECT_TRUE(LastEngine()->fields.data1.startsWith(Site("/find?q=")));
    EXPECT_EQ(CaptureProcesses(), QList<qint64>{warm}) << "the window closed, its process waits";

    // A window open when the manager closes is the user's: it stays until it is closed.
    ClickAddButton(manager);
    const QString window = WaitForCaptureWindow("Add Search");
    ASSERT_FALSE(window.isEmpty());
    EXPECT_EQ(WindowPid(window), warm);
    const QList<qint64> serving = Family(warm);
    CloseManager();
    EXPECT_FALSE(VisibleWindow("Add Search").isEmpty());
    EXPECT_TRUE(kvtest::IsRunning(warm));
    ClickMouse(CancelButton(window));
    EXPECT_TRUE(WaitUntil([&] { return AllEnded(serving); }, 30000))
        << "the process ended with its window";
    Terminate();
}

TEST_F(CaptureWarmTest, HelpShowsTheTrayProgramsOneTutorialAtItsCapturePage) {
    StartAndWaitForTray();
    const QString manager = OpenManager();
    ClickAddButton(manager);
    const QString window = WaitForCaptureWindow("Add Search");
    ASSERT_FALSE(window.isEmpty());
    // The Help button, found on the screen by its picture.
    QStyle* style = QApplication::style();
    const int size = style->pixelMetric(QStyle::PM_ToolBarIconSize);
    const QImage help = style->standardIcon(QStyle::SP_DialogHelpButton)
                            .pixmap(size)
                            .toImage()
                            .convertToFormat(QImage::Format_ARGB32);
    const QRect area = WindowGeometry(window);
    std::optional<QPoint> at;
    ASSERT_TRUE(WaitUntil(
        [&] { return (at = FindPattern(Screenshot(area), help, area)).has_value(); }, 10000))
        << "the Help button is shown";
    for (int press = 0; press < 2; ++press) {
        ClickMouse(*at + QPoint(size / 2, size / 2));
        QString tutorial;
        ASSERT_TRUE(WaitUntil(
            [&] { return !(tutorial = VisibleWindow(R"(Korvalen Tutorial \(3/3\))")).isEmpty(); },
            20000))
            << "the tutorial shows its page on adding a search";
        EXPECT_EQ(WindowPid(tutorial), korvalen.processId());
        EXPECT_EQ(Xdotool({"search", "--onlyvisible", "--name", "^Korvalen Tutorial"})
                      .split('\n', Qt::SkipEmptyParts)
                      .size(),
                  1);
        ASSERT_FALSE(ActivateWindow("Add Search").isEmpty());
    }
    Terminate();
}

TEST_F(CaptureWarmTest, TheWindowKeepsItsAddressesPlaceAndSizeFromOneProcessToTheNext) {
    server.SetPage("/home.html", "<!DOCTYPE html><html><body>home</body></html>");
    server.SetPage("/old.html", "<!DOCTYPE html><html><body>old</body></html>");
    {
        QSettings config(kv::UserConfigFile(), QSettings::IniFormat);
        config.setValue("CaptureBrowser/HomePage", Site("/home.html"));
        // The Quick Help balloon would count as an open list.
        config.setValue("frmWebBrowserShowHelp", "0");
        // More than the list keeps, oldest first: the page visited last ends it.
        QStringList history;
        for (int i = 0; i < 29; ++i) history.append(QStringLiteral("http://e%1.example/").arg(i));
        history.append(Site("/old.html"));
        config.setValue("CaptureBrowser/AddressHistory", history);
    }
    StartAndWaitForTray();
    QString manager = OpenManager();
    ClickAddButton(manager);
    QString window = WaitForCaptureWindow("Add Search");
    ASSERT_FALSE(window.isEmpty());
    ASSERT_TRUE(WaitUntil([&] { return RequestsFor("/home.html") > 0; }, kPageWaitMs));

    // The address kept by an earlier process is in the list: the one before the home page.
    const QRect geometry = WindowGeometry(window);
    ClickMouse(geometry.topLeft() + QPoint(geometry.width() / 2, 137));
    ASSERT_TRUE(PressKeyForPopups("alt+Down", 1));
    Xdotool({"key", "Up"});
    ASSERT_TRUE(PressKeyForPopups("Return", 0));
    EXPECT_TRUE(WaitUntil([&] { return RequestsFor("/old.html") > 0; }, kPageWaitMs))
        << "the kept address was listed and opened";

    // Moved and resized by the user, then closed.
    Xdotool({"windowsize", window, "700", "520"});
    Xdotool({"windowmove", window, "40", "30"});
    QRect left;
    ASSERT_TRUE(WaitUntil(
        [&] {
            left = WindowGeometry(window);
            return left.size() == QSize(700, 520) && left.topLeft() != geometry.topLeft();
        },
        10000));
    // Cancel by its key: the button is no longer where it is in a window of the design size.
    ASSERT_FALSE(ActivateWindow("Add Search").isEmpty());
    Xdotool({"key", "alt+c"});
    ASSERT_TRUE(WaitUntil([] { return VisibleWindow("Add Search").isEmpty(); }, 10000));
    CloseManager();
    ASSERT_TRUE(WaitUntil([&] { return CaptureProcesses().isEmpty(); }, 30000));

    // Another process shows the window where it was left, with the addresses visited last.
    manager = OpenManager();
    ClickAddButton(manager);
    window = WaitForCaptureWindow("Add Search");
    ASSERT_FALSE(window.isEmpty());
    EXPECT_EQ(WindowGeometry(window), left);
    const QStringList kept = QSettings(kv::UserConfigFile(), QSettings::IniFormat)
                                 .value("CaptureBrowser/AddressHistory")
                                 .toStringList();
    // The 25 visited last, the newest at the end: the earliest kept ones made room.
    QStringList expected;
    for (int i = 6; i < 29; ++i) expected.append(QStringLiteral("http://e%1.example/").arg(i));
    expected << Site("/home.html") << Site("/old.html");
    EXPECT_EQ(kept, expected);
    Terminate();
}

}  // namespace
}  // namespace kvtest
