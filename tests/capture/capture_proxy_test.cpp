// The proxy in front of the web engine, driven with real sockets as the engine uses it: plain
// requests, CONNECT tunnels and a WebSocket inside one, closed and opened again as a capture
// starts and ends.
#include "capture/capture_proxy.h"
#include "capture/engine_flags.h"
#include "capture/host_rules.h"
#include "support/http_server.h"

#include <QTcpSocket>
#include <QTest>

#include <gtest/gtest.h>

namespace kv {
namespace {

// Upper bound on every wait in this file, in milliseconds; a wait that runs out fails its
// assertion rather than hanging the test.
constexpr int kWaitMs = 10000;

TEST(HostRulesTest, MapsNamesAsTheEngineWould) {
    struct Case {
        const char* rules;
        const char* host;
        quint16 port;
        const char* expected;  // host:port, or "none" when the name is not found
    };
    const Case cases[] = {
        {"MAP * 127.0.0.1:8080", "www.site.example", 80, "127.0.0.1:8080"},
        {"MAP * 127.0.0.1:8080", "LOCALHOST", 443, "127.0.0.1:8080"},
        {"MAP *.site.example 10.0.0.1", "a.site.example", 443, "10.0.0.1:443"},
        {"MAP *.site.example 10.0.0.1", "site.example", 443, "site.example:443"},
        {"MAP a?.example b.example:81", "ab.example", 80, "b.example:81"},
        {"MAP www.x.example:443 10.0.0.2", "www.x.example", 443, "10.0.0.2:443"},
        {"MAP www.x.example:443 10.0.0.2", "www.x.example", 80, "www.x.example:80"},
        {"EXCLUDE keep.example, MAP * 127.0.0.1:9", "keep.example", 80, "keep.example:80"},
        {" MAP  one.example  [::1]:7 ,MAP * 127.0.0.1:9", "one.example", 80, "::1:7"},
        {"MAP gone.example ~NOTFOUND", "gone.example", 80, "none"},
        // Rules it cannot read are left out, the others kept.
        {"MAP broken, MAP * 127.0.0.1:0, FOO a b, MAP * 127.0.0.1:9", "a.example", 80,
         "127.0.0.1:9"},
        {"", "a.example", 80, "a.example:80"},
    };
    for (const Case& c : cases) {
        const std::optional<HostRules::Target> target =
            HostRules::Parse(QString::fromLatin1(c.rules)).Map(QString::fromLatin1(c.host), c.port);
        // Prints the mapped target as host:port, or "none" when Map gives no target, so that every
        // case compares as one string.
        const QString shown =
            target ? target->host + u':' + QString::number(target->port) : QStringLiteral("none");
        EXPECT_EQ(shown, QString::fromLatin1(c.expected)) << c.rules << " " << c.host;
    }
}

TEST(EngineFlagsTest, ReadsAndWritesTheFlagsAsTheEngineSplitsThem) {
    // Quotes group a value with spaces and are removed, and leading and trailing spaces give no
    // empty flags.
    QStringList flags = engine_flags::Split(
        "  --a --host-resolver-rules=\"MAP * 127.0.0.1:1\" \"--b=x y\" --disable-features=P ");
    EXPECT_EQ(flags, QStringList({"--a", "--host-resolver-rules=MAP * 127.0.0.1:1", "--b=x y",
                                  "--disable-features=P"}));
    // Take returns the value after '=' and removes the flag, which is why the list checked after
    // DisableFeature no longer holds it; a flag that is absent gives an empty string.
    EXPECT_EQ(engine_flags::Take(flags, "host-resolver-rules"), "MAP * 127.0.0.1:1");
    EXPECT_EQ(engine_flags::Take(flags, "missing"), QString());
    // The new feature is put in front of the existing --disable-features value ("Q,P") rather than
    // added as a second flag.
    engine_flags::DisableFeature(flags, "Q");
    EXPECT_EQ(flags, QStringList({"--a", "--b=x y", "--disable-features=Q,P"}));
    // Join must quote values with spaces so that Split reads the same list back.
    EXPECT_EQ(engine_flags::Split(engine_flags::Join(flags)), flags);
    QStringList none;
    // With no --disable-features flag present, one is created.
    engine_flags::DisableFeature(none, "Q");
    EXPECT_EQ(none, QStringList({"--disable-features=Q"}));
}

// A client of the proxy, as the engine is one.
class Client {
public:
    explicit Client(quint16 port) { socket_.connectToHost(QHostAddress::LocalHost, port); }
    void Send(const QByteArray& bytes) { socket_.write(bytes); }
    // Waits until what was received holds `text`.
    bool WaitFor(const QByteArray& text) {
        // received_ keeps every byte since the connection opened, so a later WaitFor also matches
        // text that arrived for an earlier one.
        return QTest::qWaitFor(
            [&] {
                received_ += socket_.readAll();
                return received_.contains(text);
            },
            kWaitMs);
    }
    bool WaitUntilClosed() {
        // Reads once more on each poll, so that bytes that arrive just before the proxy closes are
        // kept in Received.
        return QTest::qWaitFor(
            [&] {
                received_ += socket_.readAll();
                return socket_.state() == QAbstractSocket::UnconnectedState;
            },
            kWaitMs);
    }
    const QByteArray& Received() const { return received_; }

private:
    QTcpSocket socket_;
    QByteArray received_;
};

// A masked text frame, as a browser sends it.
QByteArray TextFrame(const QByteArray& text) {
    // Browsers must mask every frame they send; any four bytes serve as the mask.
    const QByteArray mask("\x11\x22\x33\x44", 4);
    QByteArray frame;
    // 0x81 is a final text frame; the length sits in the seven low bits beside the mask bit, so
    // text must be shorter than 126 bytes.
    frame.append(char(0x81)).append(char(0x80 | text.size())).append(mask);
    for (qsizetype i = 0; i < text.size(); ++i) frame.append(char(text.at(i) ^ mask.at(i % 4)));
    return frame;
}

// A WebSocket upgrade as a browser writes it; the site answers with the accept value that the
// WebSocket standard derives from this key, which OpenSocket waits for.
const QByteArray kUpgrade =
    "GET /socket HTTP/1.1\r\nHost: www.site.example\r\nUpgrade: websocket\r\n"
    "Connection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
    "Sec-WebSocket-Version: 13\r\n\r\n";

class CaptureProxyTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(site_.IsListening());
        ASSERT_TRUE(proxy_.Listen());
        site_.SetPage("/page", "<p>page</p>");
    }

    // Opens a tunnel to the site and a WebSocket in it.
    void OpenSocket(Client& client) {
        client.Send("CONNECT www.site.example:80 HTTP/1.1\r\nHost: www.site.example:80\r\n\r\n");
        ASSERT_TRUE(client.WaitFor("HTTP/1.1 200 Connection established\r\n\r\n"));
        client.Send(kUpgrade);
        ASSERT_TRUE(client.WaitFor("Sec-WebSocket-Accept: s3pPLMBiTxaQ9kYGzzhZRbK+xOo="));
    }

    kvtest::LocalHttpServer site_;
    // Sends every name to the local site's port. It must be declared after site_, since its
    // initializer reads site_'s port.
    CaptureProxy proxy_{
        HostRules::Parse(QStringLiteral("MAP * 127.0.0.1:%1").arg(site_.BaseUrl().port()))};
};

TEST_F(CaptureProxyTest, RelaysAPlainRequestToTheMappedSiteAndEndsTheConnectionAfterIt) {
    Client client(proxy_.Port());
    // A proxy request carries the full address; the site must get only the path and query.
    client.Send(
        "POST http://www.site.example/page?q=a%7Eb HTTP/1.1\r\nHost: www.site.example\r\n"
        "Proxy-Connection: keep-alive\r\nConnection: keep-alive\r\nContent-Length: 5\r\n\r\n"
        "x=1&y");
    ASSERT_TRUE(client.WaitUntilClosed());
    EXPECT_TRUE(client.Received().startsWith("HTTP/1.1 200 OK\r\n")) << client.Received().data();
    EXPECT_TRUE(client.Received().contains("\r\nProxy-Connection: close\r\n"));
    EXPECT_TRUE(client.Received().endsWith("<p>page</p>"));
    const QList<kvtest::LocalHttpServer::Request> requests = site_.Requests();
    ASSERT_EQ(requests.size(), 1);
    const auto& request = requests.first();
    EXPECT_EQ(request.method, "POST");
    // The address as the engine wrote it, not re-encoded.
    EXPECT_EQ(request.target, "/page?q=a%7Eb");
    EXPECT_EQ(request.Header("Host"), "www.site.example");
    // The proxy replaces keep-alive with close towards the site and drops the proxy-only header,
    // so each relayed request ends its connection.
    EXPECT_EQ(request.Header("Connection"), "close");
    EXPECT_EQ(request.Header("Proxy-Connection"), "");
    EXPECT_EQ(request.body, "x=1&y");
}

TEST_F(CaptureProxyTest, RefusesWhatItCannotOrMustNotRelay) {
    const QByteArray itself =
        "CONNECT 127.0.0.1:" + QByteArray::number(proxy_.Port()) + " HTTP/1.1\r\n\r\n";
    const struct {
        QByteArray request;
        QByteArray status;
    } cases[] = {
        {"GET /page HTTP/1.1\r\nHost: www.site.example\r\n\r\n", "400"},
        {"GET ftp://www.site.example/ HTTP/1.1\r\n\r\n", "400"},
        {"CONNECT www.site.example HTTP/1.1\r\n\r\n", "400"},
        {"CONNECT user@www.site.example:80 HTTP/1.1\r\n\r\n", "400"},
        {"nonsense\r\n\r\n", "400"},
        {"GET http://www.site.example/" + QByteArray(70000, 'a') + " HTTP/1.1\r\n", "431"},
    };
    for (const auto& c : cases) {
        Client client(proxy_.Port());
        client.Send(c.request);
        ASSERT_TRUE(client.WaitUntilClosed()) << c.request.left(60).data();
        EXPECT_TRUE(client.Received().startsWith("HTTP/1.1 " + c.status))
            << c.request.left(60).data() << " -> " << client.Received().data();
    }
    // None of the refused requests may reach the site.
    EXPECT_TRUE(site_.Requests().isEmpty());
    // Not to itself, and not to a site that does not answer.
    CaptureProxy direct(HostRules::Parse(QString()));
    ASSERT_TRUE(direct.Listen());
    for (const QByteArray& request :
         {"CONNECT 127.0.0.1:" + QByteArray::number(direct.Port()) + " HTTP/1.1\r\n\r\n",
          "CONNECT localhost:" + QByteArray::number(direct.Port()) + " HTTP/1.1\r\n\r\n"}) {
        Client client(direct.Port());
        client.Send(request);
        ASSERT_TRUE(client.WaitUntilClosed());
        EXPECT_TRUE(client.Received().startsWith("HTTP/1.1 403")) << client.Received().data();
    }
    // Listening and then closing gives a local port where nothing answers, so the tunnel cannot be
    // opened and the proxy answers 502.
    QTcpServer unused;
    ASSERT_TRUE(unused.listen(QHostAddress::LocalHost));
    const quint16 closedPort = unused.serverPort();
    unused.close();
    Client client(direct.Port());
    client.Send("CONNECT 127.0.0.1:" + QByteArray::number(closedPort) + " HTTP/1.1\r\n\r\n");
    ASSERT_TRUE(client.WaitUntilClosed());
    EXPECT_TRUE(client.Received().startsWith("HTTP/1.1 502")) << client.Received().data();
}

// While closed nothing passes: a WebSocket opened before is cut before it can carry another
// message, and new tunnels and requests are refused. Opened again, all passes.
TEST_F(CaptureProxyTest, ClosedItCutsOpenSocketsAndRefusesNewConnections) {
    Client early(proxy_.Port());
    OpenSocket(early);
    early.Send(TextFrame("before"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return site_.WebSocketMessages().size() == 1; }, kWaitMs));
    // The tunnel that carries the WebSocket counts as one connection.
    EXPECT_EQ(proxy_.ConnectionCount(), 1);

    proxy_.Close();
    // Close drops the connections at once, before the event loop runs again.
    EXPECT_EQ(proxy_.ConnectionCount(), 0);
    // This frame must not arrive: the final check expects only "before" and "after" at the site.
    early.Send(TextFrame("during"));
    EXPECT_TRUE(early.WaitUntilClosed());
    EXPECT_TRUE(QTest::qWaitFor([&] { return site_.OpenWebSockets() == 0; }, kWaitMs));
    for (const QByteArray& request :
         {QByteArray("CONNECT www.site.example:80 HTTP/1.1\r\n\r\n"),
          QByteArray("GET http://www.site.example/page?during HTTP/1.1\r\n\r\n")}) {
        Client late(proxy_.Port());
        late.Send(request);
        ASSERT_TRUE(late.WaitUntilClosed());
        EXPECT_TRUE(late.Received().startsWith("HTTP/1.1 403")) << late.Received().data();
    }

    // Open lets new tunnels pass again on the same port.
    proxy_.Open();
    Client after(proxy_.Port());
    OpenSocket(after);
    after.Send(TextFrame("after"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return site_.WebSocketMessages().size() == 2; }, kWaitMs));
    EXPECT_EQ(site_.WebSocketMessages(), QList<QByteArray>({"before", "after"}));
    // The two upgrades, nothing of the refused ones.
    EXPECT_EQ(site_.Requests().size(), 2);
}

}  // namespace
}  // namespace kv
