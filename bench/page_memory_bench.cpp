// What the capture browser's memory watch costs and how fast a page that keeps re-navigating
// hidden frames grows: a bare web view (offscreen) shows a quiet page, then the churning page,
// from a local server, while this process's tree is measured as the watch measures it.
//   page_memory_bench [seconds of churn, default 60]
#include "capture/process_tree_memory.h"
#include "support/http_server.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QWebEngineView>

#include <cstdio>
#include <ctime>

namespace {

// Twelve hidden iframes each get a new address every 5 ms. The rising counter makes every address
// distinct, so each tick starts twelve fresh navigations.
const QByteArray kChurningPage =
    "<html><body><script>const frames = [];"
    "for (let i = 0; i < 12; ++i) { const frame = document.createElement('iframe');"
    "  frame.style.display = 'none'; document.body.appendChild(frame); frames.push(frame); }"
    "let n = 0;"
    "setInterval(() => { for (const f of frames) f.src = '/churn-frame.html?' + (++n); }, 5);"
    "</script></body></html>";
// Each frame load makes a string of 1 << 16 characters, that is 65,536.
const QByteArray kChurnFrame =
    "<html><body><p>frame</p><script>window.filler = 'x'.repeat(1 << 16);</script></body></html>";

// Returns the CPU time of the calling thread in milliseconds; for example, 2 s plus 500,000,000 ns
// gives 2500.
double ThreadCpuMs() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// Measures this process and its children with the same calls the watch makes, in whole MiB by
// integer division. It also stores the process count when a pointer is given.
qint64 TreeMb(int* processes = nullptr) {
    const qint64 pid = QCoreApplication::applicationPid();
    if (processes) *processes = int(kv::ProcessTree(pid).size());
    return kv::ProcessTreeMemory(pid, nullptr).value_or(-1) / (1024 * 1024);
}

// Waits up to 30 s for loadFinished. The connection is removed afterwards because its lambda
// refers to the local `done`.
bool Load(QWebEngineView& view, const QUrl& address) {
    bool done = false;
    const auto connection =
        QObject::connect(view.page(), &QWebEnginePage::loadFinished, [&] { done = true; });
    view.setUrl(address);
    const bool loaded = QTest::qWaitFor([&] { return done; }, 30000);
    QObject::disconnect(connection);
    return loaded;
}

}  // namespace

int main(int argc, char** argv) {
    // Runs offscreen unless a platform was chosen, so no display is needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt WebEngine needs shared OpenGL contexts set before the application object is made.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    // A non-number gives 0, and only the row for second 0 is printed.
    const int churnSeconds = argc > 1 ? QByteArray(argv[1]).toInt() : 60;

    kvtest::LocalHttpServer server;
    server.SetPage("/churning.html", kChurningPage);
    server.SetPage("/churn-frame.html", kChurnFrame);
    QWebEngineView view;
    view.resize(800, 600);
    view.show();
    if (!Load(view, server.BaseUrl().resolved(QUrl("/quiet.html")))) {
        std::fprintf(stderr, "the quiet page did not load\n");
        return 1;
    }

    // One measurement as the watch takes it, every two seconds while a page is shown.
    constexpr int kReads = 200;
    QElapsedTimer wall;
    wall.start();
    const double cpuStart = ThreadCpuMs();
    qint64 sink = 0;
    for (int i = 0; i < kReads; ++i) sink += TreeMb();
    // Both figures are averages over the 200 reads.
    const double cpuMs = (ThreadCpuMs() - cpuStart) / kReads;
    const double wallMs = double(wall.nsecsElapsed()) / 1e6 / kReads;
    int processes = 0;
    const qint64 quietMb = TreeMb(&processes);
    std::printf(
        "quiet page: %lld MB in %d processes; one measurement %.3f ms wall, %.3f ms CPU "
        "(%.4f%% of one core at one per 2 s)\n",
        static_cast<long long>(quietMb), processes, wallMs, cpuMs, cpuMs / 2000 * 100);
    // Makes the program depend on the 200 reads' sum.
    if (sink < 0) return 1;

    // The churn starts here without waiting for the load, and its clock starts just after.
    view.setUrl(server.BaseUrl().resolved(QUrl("/churning.html")));
    std::printf("churning page:\n  s    MB  processes  requests\n");
    QElapsedTimer churn;
    churn.start();
    // Prints a row every 5 s from 0 up to churnSeconds; 60 gives 13 rows.
    for (int second = 0; second <= churnSeconds; second += 5) {
        // If the event loop cannot reach the next mark within 10 s, the table ends early.
        if (!QTest::qWaitFor([&] { return churn.elapsed() >= second * 1000; }, 10000)) break;
        const qint64 mb = TreeMb(&processes);
        std::printf("%4d %5lld %6d %10lld\n", second, static_cast<long long>(mb), processes,
                    static_cast<long long>(server.Requests().size()));
        std::fflush(stdout);
    }
    if (!Load(view, QUrl("about:blank"))) std::fprintf(stderr, "the blank page did not load\n");
    // Leaves two seconds for the churning page's processes and memory to be released before the
    // last measurement.
    QTest::qWait(2000);
    std::printf("blank page after it: %lld MB\n", static_cast<long long>(TreeMb()));
    return 0;
}
