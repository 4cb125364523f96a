// Figures of the capture browser through the real programs in a throw-away desktop: Add pressed
// to the start page painted with the capture process warm (started with the search manager),
// and cold (Add pressed as the manager opens) against a bare web view opening the same page; OK
// pressed to the engine stored and the capture window gone; the tray program's memory after
// three adds and after the manager closed.
// Run by the `bench_capture` target inside tests/support/with-desktop.sh; it prints the
// figures, it checks no targets. Everything is seen from outside: a page is painted when its
// colour is on the screen, an engine is stored when the store file holds it.
#include "capture_driver.h"
#include "platform/paths.h"
#include "support/child_processes.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>

#include <algorithm>
#include <cstdio>

namespace kvtest {
namespace {

constexpr int kRuns = 7;
constexpr int kWarmRuns = 10;
constexpr int kAdds = 5;
// The bench's start page is of this colour from edge to edge.
constexpr QRgb kStartPageColour = 0xFF17BB3D;
// The tray program settles for this long before its memory is read.
constexpr int kSettleMs = 2000;

double Median(QList<double> values) {
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    if (n == 0) return 0;
    return n % 2 ? values.at(n / 2) : (values.at(n / 2 - 1) + values.at(n / 2)) / 2;
}

QString Figures(const QList<double>& values) {
    QStringList each;
    for (double v : values) each.append(QString::number(v, 'f', 1));
    return QStringLiteral("median %1 ms (%2)").arg(Median(values), 0, 'f', 1).arg(each.join(", "));
}

// Rss and Pss of a process in kB, from its smaps_rollup.
struct Memory {
    long rss = 0;
    long pss = 0;
};

Memory MemoryOf(qint64 pid) {
    QFile file(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
    Memory memory;
    if (!file.open(QIODevice::ReadOnly)) return memory;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QList<QByteArray> words = line.simplified().split(' ');
        if (words.size() < 2) continue;
        if (words.at(0) == "Rss:") memory.rss = words.at(1).toLong();
        if (words.at(0) == "Pss:") memory.pss = words.at(1).toLong();
    }
    return memory;
}

QString Describe(const Memory& memory) {
    return QStringLiteral("RSS %1 MB, PSS %2 MB")
        .arg(memory.rss / 1024.0, 0, 'f', 1)
        .arg(memory.pss / 1024.0, 0, 'f', 1);
}

void Report(const QString& line) {
    std::printf("FIGURE %s\n", qPrintable(line));
    std::fflush(stdout);
}

// CPU time of a process and its descendants so far, in clock ticks.
long long FamilyTicks(qint64 pid) {
    QList<qint64> family{pid};
    for (qsizetype i = 0; i < family.size(); ++i) family += ChildrenOf(family.at(i));
    long long ticks = 0;
    for (qint64 member : family) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(member));
        if (!stat.open(QIODevice::ReadOnly)) continue;
        const QByteArray text = stat.readAll();
        // After "pid (name) ": state is field 0, utime field 11, stime field 12.
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 12) ticks += fields.at(11).toLongLong() + fields.at(12).toLongLong();
    }
    return ticks;
}

class CaptureBench : public CaptureDesktopTest {
protected:
    QPoint ScreenCentre() const { return QGuiApplication::primaryScreen()->geometry().center(); }
    bool StartPageShown() const { return PixelAt(ScreenCentre()) == kStartPageColour; }
    bool CaptureProcessGone() { return ChildrenOf(korvalen.processId()).isEmpty(); }
    // The capture process is warm once it runs with its web engine's helpers and has spent no
    // CPU time for half a second.
    bool WaitForWarmCaptureProcess() {
        long long last = -1;
        int quiet = 0;
        return WaitUntil(
            [&] {
                const QList<qint64> children = ChildrenOf(korvalen.processId());
                if (children.size() != 1 || ChildrenOf(children.first()).isEmpty()) return false;
                const long long ticks = FamilyTicks(children.first());
                quiet = ticks == last ? quiet + 1 : 0;
                last = ticks;
                WaitUntil([] { return false; }, 100);
                return quiet >= 5;
            },
            kPageWaitMs);
    }
    // Add clicked with the pointer resting on it; the time to the start page on the screen.
    double AddToPainted() {
        QElapsedTimer clock;
        clock.start();
        Xdotool({"click", "1"});
        if (!WaitUntil([&] { return StartPageShown(); }, kPageWaitMs)) return -1;
        return clock.nsecsElapsed() / 1e6;
    }
    void CloseManager() {
        ASSERT_FALSE(ActivateWindow("Search Manager").isEmpty());
        Xdotool({"key", "Escape"});
        ASSERT_TRUE(WaitUntil([] { return VisibleWindow("Search Manager").isEmpty(); }, 10000));
    }
    // The bare web view opening the start page in a view of `size`: spawned to painted.
    double BareWebView(const QSize& size) {
        QProcess bare;
        bare.setProcessChannelMode(QProcess::ForwardedChannels);
        QElapsedTimer clock;
        clock.start();
        bare.start(
            qEnvironmentVariable("KV_BARE_WEB_VIEW"),
            {Site("/start.html"), QString::number(size.width()), QString::number(size.height())});
        const bool shown = WaitUntil([&] { return StartPageShown(); }, kPageWaitMs);
        const double ms = clock.nsecsElapsed() / 1e6;
        bare.terminate();
        bare.waitForFinished(20000);
        WaitUntil([&] { return !StartPageShown(); }, 20000);
        return shown ? ms : -1;
    }
    void SetStartPage() {
        server.SetPage("/start.html",
                       "<!DOCTYPE html><html><body style=\"margin: 0; "
                       "background: #17bb3d\"></body></html>");
        QSettings config(kv::UserConfigFile(), QSettings::IniFormat);
        config.setValue("CaptureBrowser/HomePage", Site("/start.html"));
    }
};

// Add with the process the manager started: warm, then each window closed with Cancel, the
// process waiting for the next one.
TEST_F(CaptureBench, WarmAddToStartPagePainted) {
    SetStartPage();
    StartAndWaitForTray();
    const QString manager = OpenManager();
    const std::optional<QPoint> addButton = FindAddButton(manager);
    ASSERT_TRUE(addButton.has_value());
    QList<double> warmMs;
    for (int run = 0; run < kWarmRuns; ++run) {
        ASSERT_FALSE(ActivateWindow("Search Manager").isEmpty());
        ASSERT_TRUE(WaitForWarmCaptureProcess());
        ASSERT_FALSE(StartPageShown());
        ASSERT_TRUE(MovePointer(*addButton));
        const double ms = AddToPainted();
        ASSERT_GT(ms, 0);
        warmMs.append(ms);
        const QString window = WaitForCaptureWindow("Add Search");
        ASSERT_FALSE(window.isEmpty());
        ClickMouse(CancelButton(window));
        ASSERT_TRUE(WaitUntil([&] { return !StartPageShown(); }, 20000));
    }
    Report("warm: Add pressed to start page painted: " + Figures(warmMs));
    Terminate();
}

// Add pressed as soon as the manager shows, its process just started, against the bare web
// view; after each the manager is closed and its process has ended.
TEST_F(CaptureBench, ColdAddToStartPagePainted) {
    SetStartPage();
    StartAndWaitForTray();
    QString manager = OpenManager();
    const std::optional<QPoint> addButton = FindAddButton(manager);
    ASSERT_TRUE(addButton.has_value());
    CloseManager();
    ASSERT_TRUE(WaitUntil([&] { return CaptureProcessGone(); }, 30000));

    QList<double> coldMs;
    QList<double> bareMs;
    QSize viewSize;
    for (int run = 0; run < kRuns; ++run) {
        ChooseFromTrayMenu({"m"});
        // Pressed as soon as the button is on the screen, the pointer put on it.
        const QString shown = ActivateWindow("Search Manager");
        ASSERT_FALSE(shown.isEmpty());
        ASSERT_EQ(FindAddButton(shown), addButton);
        ASSERT_TRUE(MovePointer(*addButton));
        const double ms = AddToPainted();
        ASSERT_GT(ms, 0);
        coldMs.append(ms);
        const QString window = WaitForCaptureWindow("Add Search");
        ASSERT_FALSE(window.isEmpty());
        if (viewSize.isEmpty()) {
            viewSize = AreaOfColour(Screenshot(WindowGeometry(window)), kStartPageColour,
                                    WindowGeometry(window))
                           .size();
        }
        ClickMouse(CancelButton(window));
        ASSERT_TRUE(WaitUntil([&] { return !StartPageShown(); }, 20000));
        CloseManager();
        ASSERT_TRUE(WaitUntil([&] { return CaptureProcessGone(); }, 30000));

        const double bare = BareWebView(viewSize);
        ASSERT_GT(bare, 0);
        bareMs.append(bare);
    }
    Report("cold: Add pressed as the manager opens to start page painted: " + Figures(coldMs));
    Report("bare web view started to the same page painted: " + Figures(bareMs));
    Report(QStringLiteral("cold ratio of medians: %1x; view %2 x %3")
               .arg(Median(coldMs) / Median(bareMs), 0, 'f', 2)
               .arg(viewSize.width())
               .arg(viewSize.height()));
    Terminate();
}

TEST_F(CaptureBench, OkToEngineListedAndTrayMemory) {
    server.SetPage("/find.html", SitePage("<form action=\"/find\" method=\"get\">",
                                          "<input type=\"hidden\" name=\"h\" value=\"1\">", ""));
    StartAndWaitForTray();
    const qint64 pid = korvalen.processId();
    WaitUntil([] { return false; }, kSettleMs);
    const Memory idle = MemoryOf(pid);

    const QString manager = OpenManager();
    WaitUntil([] { return false; }, kSettleMs);
    const Memory managerOpen = MemoryOf(pid);

    QList<double> storedMs;
    QList<double> listedMs;
    Memory afterThree;
    for (int add = 1; add <= kAdds; ++add) {
        ASSERT_FALSE(ActivateWindow("Search Manager").isEmpty());
        ClickAddButton(manager);
        const QString window = WaitForCaptureWindow("Add Search");
        ASSERT_FALSE(window.isEmpty());
        const QRect field = OpenSite(window, "/find.html");
        ASSERT_FALSE(field.isEmpty());
        ChooseField(field);
        const int engines = EngineCount();
        const QPoint ok = OkButton(window);
        ASSERT_TRUE(MovePointer(ok));

        QElapsedTimer clock;
        clock.start();
        Xdotool({"click", "1"});
        double stored = 0;
        ASSERT_TRUE(WaitUntil(
            [&] {
                if (stored == 0 && EngineCount() > engines) stored = clock.nsecsElapsed() / 1e6;
                return stored > 0 && VisibleWindow("Add Search").isEmpty();
            },
            kPageWaitMs));
        listedMs.append(clock.nsecsElapsed() / 1e6);
        if (stored == 0) stored = listedMs.last();
        storedMs.append(stored);
        if (add == 3) {
            WaitUntil([] { return false; }, kSettleMs);
            afterThree = MemoryOf(pid);
        }
    }
    CloseManager();
    ASSERT_TRUE(WaitUntil([&] { return CaptureProcessGone(); }, 30000));
    WaitUntil([] { return false; }, kSettleMs);
    const Memory closed = MemoryOf(pid);
    Report("OK pressed to engine stored: " + Figures(storedMs));
    Report("OK pressed to engine stored and the capture window gone: " + Figures(listedMs));
    Report("tray idle after start-up: " + Describe(idle));
    Report("manager open: " + Describe(managerOpen));
    Report("manager open, capture process warm, after three adds: " + Describe(afterThree) +
           QStringLiteral("; PSS %1x of manager open, %2x of idle")
               .arg(double(afterThree.pss) / managerOpen.pss, 0, 'f', 2)
               .arg(double(afterThree.pss) / idle.pss, 0, 'f', 2));
    Report("manager closed, capture process gone: " + Describe(closed) +
           QStringLiteral("; PSS %1x, RSS %2x of idle")
               .arg(double(closed.pss) / idle.pss, 0, 'f', 2)
               .arg(double(closed.rss) / idle.rss, 0, 'f', 2));
    Terminate();
}

}  // namespace
}  // namespace kvtest
