// Figures of the capture browser through the real programs in a throw-away desktop: Add pressed
// to the start page painted (against a bare web view opening the same page), OK pressed to the
// engine stored and the capture window gone, and the tray program's memory after three adds.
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

class CaptureBench : public CaptureDesktopTest {
protected:
    QPoint ScreenCentre() const { return QGuiApplication::primaryScreen()->geometry().center(); }
    bool StartPageShown() const { return PixelAt(ScreenCentre()) == kStartPageColour; }
    bool CaptureProcessGone() { return ChildrenOf(korvalen.processId()).isEmpty(); }
};

TEST_F(CaptureBench, AddToStartPagePainted) {
    server.SetPage("/start.html",
                   "<!DOCTYPE html><html><body style=\"margin: 0; "
                   "background: #17bb3d\"></body></html>");
    {
        QSettings config(kv::UserConfigFile(), QSettings::IniFormat);
        config.setValue("CaptureBrowser/HomePage", Site("/start.html"));
    }
    StartAndWaitForTray();
    const QString manager = OpenManager();
    const std::optional<QPoint> addButton = FindAddButton(manager);
    ASSERT_TRUE(addButton.has_value());
    ASSERT_TRUE(MovePointer(*addButton));

    QList<double> korvalenMs;
    QList<double> bareMs;
    QSize viewSize;
    for (int run = 0; run < kRuns; ++run) {
        ASSERT_FALSE(ActivateWindow("Search Manager").isEmpty());
        ASSERT_FALSE(StartPageShown());
        QElapsedTimer clock;
        clock.start();
        Xdotool({"click", "1"});
        ASSERT_TRUE(WaitUntil([&] { return StartPageShown(); }, kPageWaitMs));
        korvalenMs.append(clock.nsecsElapsed() / 1e6);

        const QString window = WaitForCaptureWindow("Add Search");
        ASSERT_FALSE(window.isEmpty());
        if (viewSize.isEmpty()) {
            const QRect shown = AreaOfColour(Screenshot(WindowGeometry(window)), kStartPageColour,
                                             WindowGeometry(window));
            viewSize = shown.size();
        }
        ClickMouse(CancelButton(window));
        ASSERT_TRUE(WaitUntil([&] { return CaptureProcessGone(); }, 20000));
        ASSERT_TRUE(MovePointer(*addButton));

        QProcess bare;
        bare.setProcessChannelMode(QProcess::ForwardedChannels);
        clock.restart();
        bare.start(qEnvironmentVariable("KV_BARE_WEB_VIEW"),
                   {Site("/start.html"), QString::number(viewSize.width()),
                    QString::number(viewSize.height())});
        ASSERT_TRUE(WaitUntil([&] { return StartPageShown(); }, kPageWaitMs));
        bareMs.append(clock.nsecsElapsed() / 1e6);
        bare.terminate();
        ASSERT_TRUE(bare.waitForFinished(20000));
        ASSERT_TRUE(WaitUntil([&] { return !StartPageShown(); }, 20000));
    }
    Report("Add pressed to start page painted, korvalen: " + Figures(korvalenMs));
    Report("bare web view started to the same page painted: " + Figures(bareMs));
    Report(QStringLiteral("ratio of medians: %1x; view %2 x %3")
               .arg(Median(korvalenMs) / Median(bareMs), 0, 'f', 2)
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
        ASSERT_TRUE(WaitUntil([&] { return CaptureProcessGone(); }, 20000));
        if (add == 3) {
            WaitUntil([] { return false; }, kSettleMs);
            afterThree = MemoryOf(pid);
        }
    }
    Report("OK pressed to engine stored: " + Figures(storedMs));
    Report("OK pressed to engine stored and the capture window gone: " + Figures(listedMs));
    Report("tray idle after start-up: " + Describe(idle));
    Report("manager open: " + Describe(managerOpen));
    Report("manager open, after three adds: " + Describe(afterThree) +
           QStringLiteral("; PSS %1x of manager open, %2x of idle")
               .arg(double(afterThree.pss) / managerOpen.pss, 0, 'f', 2)
               .arg(double(afterThree.pss) / idle.pss, 0, 'f', 2));
    Terminate();
}

}  // namespace
}  // namespace kvtest
