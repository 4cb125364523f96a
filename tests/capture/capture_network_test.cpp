// What a page's WebSockets and workers send, which the request interceptor never sees, under
// the capture browser as the capture program sets its engine up.
#include "capture_browser_fixture.h"

#include "capture/engine_network.h"
#include "search/search_dispatch.h"

#include <QUdpSocket>

namespace kv {
namespace {

// At load and on every input, the page tells the field's text (or "load") to the site three
// ways: on a WebSocket it opened at load, from its service worker and from a shared worker.
const QByteArray kTellingPage =
    "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Site</title></head><body>"
    "<form action=\"/results\"><input id=\"f\" name=\"q\" style=\"width:240px;height:24px\">"
    "</form><script>"
    "const socket = new WebSocket('ws://' + location.host + '/socket');"
    "const opened = new Promise((resolve) => { socket.onopen = resolve; });"
    "const worker = navigator.serviceWorker.register('/sw.js')"
    "    .then(() => navigator.serviceWorker.ready);"
    "const shared = new SharedWorker('/shared.js');"
    "function tell(text) {"
    "  opened.then(() => socket.send('v=' + text));"
    "  worker.then((registration) => registration.active.postMessage(text));"
    "  shared.port.postMessage(text);"
    "}"
    "tell('load');"
    "f.addEventListener('input', () => tell(f.value));"
    "</script></body></html>";
const QByteArray kServiceWorker =
    "self.addEventListener('install', () => self.skipWaiting());"
    "self.addEventListener('message', (event) =>"
    "  fetch('/leak/sw?v=' + encodeURIComponent(event.data)));";
const QByteArray kSharedWorker =
    "onconnect = (event) => { event.ports[0].onmessage = (message) =>"
    "  fetch('/leak/sharedworker?v=' + encodeURIComponent(message.data)); };";

class CaptureNetworkTest : public CaptureBrowserTest {
protected:
    void SetUp() override {
        CaptureBrowserTest::SetUp();
        // As in the capture program, the engine's traffic goes through the proxy.
        ASSERT_NE(EngineNetwork::Current(), nullptr);
        ASSERT_TRUE(EngineNetwork::Current()->IsFiltering());
        Server().SetPage("/telling.html", kTellingPage);
        Server().SetPage("/sw.js", kServiceWorker, "text/javascript");
        Server().SetPage("/shared.js", kSharedWorker, "text/javascript");
    }

    // How often each of the three ways has told the site "load".
    QList<int> LoadsTold() {
        QList<int> told{0, 0, 0};
        for (const QByteArray& message : Server().WebSocketMessages())
            if (message == "v=load") ++told[0];
        for (const QByteArray& target : Targets()) {
            if (target == "/leak/sw?v=load") ++told[1];
            if (target == "/leak/sharedworker?v=load") ++told[2];
        }
        return told;
    }
    bool WaitForLoadsTold(int times) {
        return QTest::qWaitFor(
            [&] {
                const QList<int> told = LoadsTold();
                return told[0] >= times && told[1] >= times && told[2] >= times;
            },
            kWaitMs);
    }
    QList<QByteArray> Leaks(const CaptureProbe& probe) {
        QList<QByteArray> found;
        for (const QByteArray& target : Targets())
            if (probe.IsIn(QString::fromLatin1(target))) found.append(target);
        for (const QByteArray& message : Server().WebSocketMessages())
            if (probe.IsIn(QString::fromUtf8(message))) found.append("socket: " + message);
        return found;
    }
};

TEST_F(CaptureNetworkTest, SocketsAndWorkersSendNothingDuringACapture) {
    // Service workers want a secure page: the site is reached as localhost.
    const QString page = QStringLiteral("http://localhost/telling.html");
    window_->AddEngine();
    Open(page);
    // All three reach the site through the engine's proxy.
    ASSERT_TRUE(WaitForLoadsTold(1)) << LoadsTold()[0] << LoadsTold()[1] << LoadsTold()[2];
    ASSERT_GE(Server().OpenWebSockets(), 1);

    CaptureWith("#f");
    ASSERT_EQ(saves_.size(), 1) << boxes_.join('\n').toStdString();
    EXPECT_EQ(saves_.first().data1,
              QStringLiteral("http://localhost/results?q=") + QLatin1String(kQueryPlaceholder));
    const CaptureProbe probe = window_->Probe();
    // The socket opened at load was cut when the capture began.
    EXPECT_TRUE(QTest::qWaitFor([] { return Server().OpenWebSockets() == 0; }, kWaitMs));

    // The next opening's page tells the site again, through a proxy open again; what the
    // first page sent during the capture would have arrived before.
    window_->AddEngine();
    Open(page);
    ASSERT_TRUE(WaitForLoadsTold(2)) << LoadsTold()[0] << LoadsTold()[1] << LoadsTold()[2];
    EXPECT_TRUE(Leaks(probe).isEmpty()) << Leaks(probe).join('\n').toStdString();
}

// A page's peer connection asks a STUN server on this computer, by UDP, which no proxy carries:
// the engine sends no UDP that does not go through its proxy.
TEST_F(CaptureNetworkTest, APeerConnectionSendsNothingAroundTheProxy) {
    QUdpSocket stun;
    ASSERT_TRUE(stun.bind(QHostAddress::LocalHost, 0));
    Server().SetPage("/rtc.html",
                     "<!DOCTYPE html><html><body><script>"
                     "window.gathered = false;"
                     "const pc = new RTCPeerConnection({iceServers: [{urls: 'stun:127.0.0.1:" +
                         QByteArray::number(stun.localPort()) +
                         "'}]});"
                         "pc.onicegatheringstatechange = () => {"
                         "  if (pc.iceGatheringState === 'complete') window.gathered = true; };"
                         "pc.createDataChannel('x');"
                         "pc.createOffer().then((offer) => pc.setLocalDescription(offer));"
                         "</script></body></html>");
    window_->AddEngine();
    Open(Site("/rtc.html"));
    // Gathering ends at once when the server cannot be asked.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return stun.hasPendingDatagrams() || RunJs(Page(), "window.gathered").toBool(); },
        kWaitMs));
    EXPECT_FALSE(stun.hasPendingDatagrams());
}

// A page that keeps what it is given in every kind of storage a site has, and tells what it
// finds there.
const QByteArray kStoringPage =
    "<!DOCTYPE html><html><head><title>Store</title></head><body><script>"
    "window.keep = () => {"
    "  localStorage.setItem('k', 'kept'); sessionStorage.setItem('k', 'kept');"
    "  document.cookie = 'c=kept; max-age=3600; path=/';"
    "  const open = indexedDB.open('db', 1);"
    "  open.onupgradeneeded = () => open.result.createObjectStore('s');"
    "  open.onsuccess = () => { const t = open.result.transaction('s', 'readwrite');"
    "    t.objectStore('s').put('kept', 'k'); t.oncomplete = () => { window.kept = true; }; };"
    "};"
    "window.found = null;"
    "indexedDB.databases().then((dbs) => { window.found = ["
    "  localStorage.getItem('k') || '', sessionStorage.getItem('k') || '',"
    "  document.cookie, dbs.map((db) => db.name).join(',')].join('|'); });"
    "</script></body></html>";

QString Found(QWebEnginePage* page) {
    QString found;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            found = RunJs(page, "window.found").toString();
            return !found.isEmpty();
        },
        kWaitMs));
    return found;
}

// The cookies sent with the last request for the target.
QByteArray CookieSentFor(const QByteArray& target) {
    const QList<kvtest::LocalHttpServer::Request> requests = Server().Requests();
    for (auto request = requests.crbegin(); request != requests.crend(); ++request)
        if (request->target == target) return request->Header("Cookie");
    ADD_FAILURE() << "no request for " << target.data();
    return {};
}

// Nothing a site stored in one opening of the window is there at the next, whether the window
// was closed in between or a new search was asked for while it was open.
TEST_F(CaptureNetworkTest, WhatASiteStoredIsGoneAtTheNextOpening) {
    Server().SetPage("/store.html", kStoringPage);
    Server().SetPage("/store2.html", kStoringPage);
    const QString page = Site("/store.html");
    for (const bool closeFirst : {true, false}) {
        SCOPED_TRACE(closeFirst ? "closed" : "left open");
        window_->AddEngine();
        Open(page);
        ASSERT_EQ(Found(Page()), "|||");
        RunJs(Page(), "window.keep()");
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return RunJs(Page(), "window.kept").toBool(); }, kWaitMs));
        // Kept while the window shows the site.
        Open(Site("/store2.html"));
        ASSERT_EQ(Found(Page()), "kept|kept|c=kept|db");
        EXPECT_EQ(CookieSentFor("/store2.html"), "c=kept");

        if (closeFirst) window_->close();
        window_->EditEngine(3, "Mine", {}, {});
        Open(page);
        EXPECT_EQ(Found(Page()), "|||");
        EXPECT_EQ(CookieSentFor("/store.html"), "");
    }
}

}  // namespace
}  // namespace kv
