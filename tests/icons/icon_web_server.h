#pragma once

#include "support/tcp_connections.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QStringList>
#include <QTcpServer>
#include <QUrl>

class QTcpSocket;

namespace kvtest {

// An HTTP server on 127.0.0.1 that gives fixed answers by address, and the application's HTTP
// proxy while a ProxyScope lives, so that addresses on names like www.example.test reach it.
// Tunnels (CONNECT, which https takes through a proxy) are refused. Unknown addresses get 404.
// Connections stay open for further requests, as a client expects of a proxy.
class IconWebServer : public QObject {
    Q_OBJECT
public:
    enum class BodyKind {
        Whole,    // the body, with its length
        Endless,  // the body again and again, without a length, until the client leaves
        Stalled,  // the body, announced as twice its length, and then nothing more
    };
    struct Reply {
        int status = 200;
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body;
        BodyKind kind = BodyKind::Whole;
    };

    explicit IconWebServer(QObject* parent = nullptr);
    ~IconWebServer() override;

    bool IsListening() const { return server_.isListening(); }
    quint16 Port() const { return server_.serverPort(); }

    // Answers requests for `address` (its host, port and path) with `reply`.
    void Serve(const QUrl& address, const Reply& reply);
    void Serve(const QUrl& address, const QByteArray& body);
    void ServeRedirect(const QUrl& from, const QUrl& to);

    // Every request as "METHOD address", in order of arrival: "GET http://www.example.test/a",
    // "CONNECT www.example.test:443".
    QStringList Requests() const { return requests_; }

private:
    void ReadFrom(QTcpSocket* socket, QByteArray& buffer);
    // Answers one request; false when the connection takes no further requests.
    bool Answer(QTcpSocket* socket, const QList<QByteArray>& requestLines);
    bool Respond(QTcpSocket* socket, const Reply& reply);
    static QString Key(const QUrl& address);

    QTcpServer server_;
    QHash<QString, Reply> answers_;
    kvtest::TcpConnections connections_{
        server_, [this](QTcpSocket* socket, QByteArray& unread) { ReadFrom(socket, unread); }};
    QStringList requests_;
};

// Makes the server the proxy of the application's downloads until the scope ends.
class ProxyScope {
public:
    explicit ProxyScope(const IconWebServer& server);
    ~ProxyScope();
    ProxyScope(const ProxyScope&) = delete;
    ProxyScope& operator=(const ProxyScope&) = delete;
};

}  // namespace kvtest
