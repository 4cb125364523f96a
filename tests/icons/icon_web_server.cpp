/*
 * Implements an HTTP server for tests that answers from a table of fixed replies keyed by host,
 * port and path, and a proxy factory that sends the application's URL downloads to it.
 * TcpConnections hands each socket's unread bytes to ReadFrom, which cuts complete request heads
 * off the buffer and passes their lines to Answer. Answer logs the request in requests_, works out
 * the full address and picks the reply, which Respond writes. Respond's result tells ReadFrom
 * whether the connection may carry another request. ProxyScope installs the factory when built and
 * removes it when destroyed.
 */
#include "icon_web_server.h"

#include <QHostAddress>
#include <QNetworkProxy>
#include <QNetworkProxyFactory>
#include <QTcpSocket>

namespace kvtest {
namespace {

// A buffer that grows past 64 KiB without a complete request head gets its connection aborted.
constexpr qsizetype kMaxHeaderBytes = 64 * 1024;
// The Endless reply keeps at least this much queued on the socket.
constexpr qint64 kEndlessRefill = 64 * 1024;

// Only the status line uses this; codes without a case, such as 400, get the generic phrase.
QByteArray ReasonPhrase(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 302:
            return "Found";
        case 403:
            return "Forbidden";
        case 404:
            return "Not Found";
        default:
            return "Status";
    }
}

}  // namespace

IconWebServer::IconWebServer(QObject* parent) : QObject(parent) {
    // Port 0 lets the system choose a free port, which Port() then reports.
    server_.listen(QHostAddress::LocalHost, 0);
}

IconWebServer::~IconWebServer() = default;

QString IconWebServer::Key(const QUrl& address) {
    const int defaultPort = address.scheme() == QLatin1String("https") ? 443 : 80;
    const QString path = address.path().isEmpty() ? QStringLiteral("/") : address.path();
    return address.host().toLower() + QLatin1Char(':') +
           QString::number(address.port(defaultPort)) + path;
}

void IconWebServer::Serve(const QUrl& address, const Reply& reply) {
    // A second Serve for the same key replaces the first reply.
    answers_.insert(Key(address), reply);
}

void IconWebServer::Serve(const QUrl& address, const QByteArray& body) {
    Serve(address, Reply{200, {}, body, BodyKind::Whole});
}

void IconWebServer::ServeRedirect(const QUrl& from, const QUrl& to) {
    Serve(from, Reply{302, {{"Location", to.toEncoded()}}, "moved", BodyKind::Whole});
}

void IconWebServer::ReadFrom(QTcpSocket* socket, QByteArray& buffer) {
    // Connections are kept alive, as a client expects of a proxy: each request is answered in
    // turn until one answer takes the connection for itself.
    for (qsizetype headerEnd = buffer.indexOf("\r\n\r\n"); headerEnd >= 0;
         headerEnd = buffer.indexOf("\r\n\r\n")) {
        // Splitting on '\n' leaves a trailing '\r' on each line, which the readers of the lines
        // trim.
        const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
        // The head and its four-byte blank line leave the buffer before answering, so the next
        // pass looks at the next request.
        buffer.remove(0, headerEnd + 4);
        if (!Answer(socket, lines)) {
            connections_.StopReading(socket);
            return;
        }
    }
    // Checked only once no complete head is left in the buffer.
    if (buffer.size() > kMaxHeaderBytes) socket->abort();
}

bool IconWebServer::Answer(QTcpSocket* socket, const QList<QByteArray>& lines) {
    const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
    if (requestLine.size() != 3) {
        return Respond(socket, Reply{400, {}, {}, BodyKind::Whole});
    }
    const QByteArray method = requestLine.at(0);
    const QByteArray target = requestLine.at(1);
    // https through a proxy starts with CONNECT; it is logged as "CONNECT host:port" and refused
    // with 403, closing the connection.
    if (method == "CONNECT") {
        requests_.append(QString::fromLatin1(method + ' ' + target));
        return Respond(socket, Reply{403, {{"Connection", "close"}}, {}, BodyKind::Whole});
    }
    QUrl address(QString::fromLatin1(target));
    if (address.isRelative()) {
        // Asked as the site itself rather than as its proxy: the Host header names the site.
        QByteArray host;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines.at(i).trimmed();
            if (line.toLower().startsWith("host:")) host = line.mid(5).trimmed();
        }
        address = QUrl(QStringLiteral("http://") + QString::fromLatin1(host + target));
    }
    requests_.append(QString::fromLatin1(method) + QLatin1Char(' ') + address.toString());
    // Addresses never served get 404 with an empty body.
    return Respond(socket, answers_.value(Key(address), Reply{404, {}, {}, BodyKind::Whole}));
}

bool IconWebServer::Respond(QTcpSocket* socket, const Reply& reply) {
    QByteArray head =
        "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + ReasonPhrase(reply.status) + "\r\n";
    for (const auto& [name, value] : reply.headers) head += name + ": " + value + "\r\n";
    if (reply.kind == BodyKind::Whole) {
        head += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
    } else if (reply.kind == BodyKind::Stalled) {
        // A 1024-byte body is announced as 2048, so the client keeps waiting for bytes that never
        // come.
        head += "Content-Length: " + QByteArray::number(reply.body.size() * 2) + "\r\n";
    } else {
        head += "Connection: close\r\n";  // the body ends only when the connection does
    }
    socket->write(head + "\r\n");
    socket->write(reply.body);
    switch (reply.kind) {
        case BodyKind::Whole:
            for (const auto& header : reply.headers) {
                // Any header whose value is "close" ends the connection after this reply.
                if (header.second == "close") {
                    socket->disconnectFromHost();
                    return false;
                }
            }
            return true;
        case BodyKind::Endless:
            // Each time bytes leave the socket, copies of the body are queued until at least
            // kEndlessRefill bytes wait, so the body goes on until the client leaves.
            connect(socket, &QTcpSocket::bytesWritten, this, [socket, body = reply.body] {
                while (socket->bytesToWrite() < kEndlessRefill) socket->write(body);
            });
            return false;
        case BodyKind::Stalled:
            return false;  // the connection stays open until the client gives up
    }
    return false;
}

namespace {

// Proxies the application's downloads only. The web engine takes the application-wide proxy
// as the answer to a query without an address, and so keeps reaching its pages directly.
class DownloadProxyFactory : public QNetworkProxyFactory {
public:
    explicit DownloadProxyFactory(quint16 port)
        : proxy_(QNetworkProxy::HttpProxy, QHostAddress(QHostAddress::LocalHost).toString(), port) {
    }

    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery& query) override {
        // Only queries for a URL request go through the server; every other query is answered with
        // a direct connection.
        if (query.queryType() == QNetworkProxyQuery::UrlRequest) return {proxy_};
        return {QNetworkProxy(QNetworkProxy::NoProxy)};
    }

private:
    QNetworkProxy proxy_;
};

}  // namespace

ProxyScope::ProxyScope(const IconWebServer& server) {
    // Qt takes ownership of the factory and deletes it when another one, or null, is set.
    QNetworkProxyFactory::setApplicationProxyFactory(new DownloadProxyFactory(server.Port()));
}

ProxyScope::~ProxyScope() {
    // Removing the factory and resetting the application proxy leaves later code downloading
    // directly.
    QNetworkProxyFactory::setApplicationProxyFactory(nullptr);
    QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
}

}  // namespace kvtest
