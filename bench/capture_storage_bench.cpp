// What a site's IndexedDB costs the capture browser, and what is left of it once the window
// has closed: the capture window (offscreen, its engine behind the capture proxy as the
// capture program sets it up) opens a page that stores the given megabytes, then is closed
// and opened again on a blank page, while this process's tree is measured. Also how long
// setting up the proxy takes.
//   capture_storage_bench [megabytes, default 300]
#include "capture/engine_network.h"
#include "capture/frm_web_browser.h"
#include "capture/process_tree_memory.h"
#include "support/http_server.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTest>
#include <QWebEngineView>

#include <cstdio>

namespace {

const QByteArray kFillingPage =
    "<html><body><script>"
    "window.fill = (mb) => { const open = indexedDB.open('fill', 1);"
    "  open.onupgradeneeded = () => open.result.createObjectStore('s');"
    "  open.onsuccess = () => { const db = open.result; let left = mb;"
    "    const next = () => { if (left-- === 0) { window.filled = true; return; }"
    "      const t = db.transaction('s', 'readwrite');"
    "      t.objectStore('s').put('x'.repeat(1 << 20) + left, left); t.oncomplete = next; };"
    "    next(); }; };"
    "</script></body></html>";

qint64 TreeMb() {
    return kv::ProcessTreeMemory(QCoreApplication::applicationPid(), nullptr).value_or(-1) /
           (1024 * 1024);
}

bool WaitForLoad(QWebEnginePage* page, const QUrl& address) {
    return QTest::qWaitFor([&] { return page->url() == address && !page->isLoading(); }, 60000);
}

bool Js(QWebEnginePage* page, const QString& code) {
    bool result = false;
    bool done = false;
    page->runJavaScript(code, [&](const QVariant& value) {
        result = value.toBool();
        done = true;
    });
    return QTest::qWaitFor([&] { return done; }, 10000) && result;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    const int megabytes = argc > 1 ? QByteArray(argv[1]).toInt() : 300;

    kvtest::LocalHttpServer server;
    server.SetPage("/fill.html", kFillingPage);
    QElapsedTimer setUp;
    setUp.start();
    kv::EngineNetwork network;
    std::printf("proxy set up in %.2f ms\n", double(setUp.nsecsElapsed()) / 1e6);
    kv::frmWebBrowser window;
    window.SetMessageBox([](QMessageBox::Icon, const QString&, const QString& text) {
        std::fprintf(stderr, "message: %s\n", qPrintable(text));
    });
    window.AddEngine();
    const QUrl page = server.BaseUrl().resolved(QUrl("/fill.html"));
    window.WebBrowser()->page()->setUrl(page);
    if (!WaitForLoad(window.WebBrowser()->page(), page) ||
        !QTest::qWaitFor(
            [&] { return Js(window.WebBrowser()->page(), "typeof window.fill === 'function'"); },
            60000)) {
        std::fprintf(stderr, "the page did not load: %s\n",
                     qPrintable(window.WebBrowser()->page()->url().toString()));
        return 1;
    }
    std::printf("page shown: %lld MB\n", static_cast<long long>(TreeMb()));
    Js(window.WebBrowser()->page(), QStringLiteral("window.fill(%1), true").arg(megabytes));
    QElapsedTimer filling;
    filling.start();
    if (!QTest::qWaitFor([&] { return Js(window.WebBrowser()->page(), "!!window.filled"); },
                         600000)) {
        std::fprintf(stderr, "the page did not fill its database\n");
        return 1;
    }
    std::printf("%d MB stored in IndexedDB in %.1f s: %lld MB\n", megabytes,
                double(filling.elapsed()) / 1000, static_cast<long long>(TreeMb()));
    window.close();
    window.AddEngine();
    QTest::qWait(5000);
    std::printf("closed and opened again, 5 s later: %lld MB\n", static_cast<long long>(TreeMb()));
    window.SetExiting(true);
    window.close();
    return 0;
}
