#pragma once

#include "support/tcp_connections.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QTcpServer>
#include <QUrl>

class QTcpSocket;

namespace kvtest {

// A small HTTP/1.1 server on 127.0.0.1 that answers every request with 200 and a fixed HTML
// body and records what it was sent. Requests larger than its limits are refused. A request to
// upgrade to a WebSocket is accepted, and the messages sent on the socket are recorded.
class LocalHttpServer : public QObject {
    Q_OBJECT
public:
    struct Request {
        QByteArray method;
        QByteArray target;  // path and query as sent
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body;
        // The first header of that name (compared without case); empty when missing.
        QByteArray Header(const QByteArray& name) const;
    };

    explicit LocalHttpServer(QObject* parent = nullptr);
    ~LocalHttpServer() override;

    bool IsListening() const { return server_.isListening(); }
    // http://127.0.0.1:<port>
    QUrl BaseUrl() const;
    void SetResponseBody(const QByteArray& html) { responseBody_ = html; }
    // "200 OK" unless set.
    void SetResponseStatus(const QByteArray& status) { responseStatus_ = status; }
    // "text/html; charset=utf-8" unless set; empty leaves the header out.
    void SetResponseContentType(const QByteArray& type) { responseType_ = type; }
    // When false, requests are recorded but never answered (the connection stays open).
    void SetAnswering(bool answering) { answering_ = answering; }
    // Answers requests for `path` (the target without its query) with this body and type;
    // other paths get the response body.
    void SetPage(const QByteArray& path, const QByteArray& body,
                 const QByteArray& contentType = "text/html; charset=utf-8") {
        pages_.insert(path, {body, contentType});
    }
    QList<Request> Requests() const { return requests_; }
    // Pumps the event loop until at least n requests arrived or the time is up.
    bool WaitForRequests(int n, int timeoutMs) const;
    // The text and binary messages received on WebSockets, in the order they came.
    QList<QByteArray> WebSocketMessages() const { return socketMessages_; }
    int OpenWebSockets() const { return static_cast<int>(webSockets_.size()); }

private:
    void AcceptWebSocket(QTcpSocket* socket, const Request& request);
    void ReadFrames(QTcpSocket* socket, QByteArray& buffer);
    void ReadFrom(QTcpSocket* socket, QByteArray& buffer);
    void Answer(QTcpSocket* socket, const QByteArray& status, const QByteArray& body,
                const QByteArray& contentType = "text/html; charset=utf-8");

    QTcpServer server_;
    TcpConnections connections_{
        server_, [this](QTcpSocket* socket, QByteArray& unread) { ReadFrom(socket, unread); }};
    QList<Request> requests_;
    QSet<QTcpSocket*> webSockets_;
    QList<QByteArray> socketMessages_;
    QHash<QByteArray, QPair<QByteArray, QByteArray>> pages_;
    QByteArray responseBody_ = "<!DOCTYPE html><html><body><p>ok</p></body></html>";
    QByteArray responseStatus_ = "200 OK";
    QByteArray responseType_ = "text/html; charset=utf-8";
    bool answering_ = true;
};

}  // namespace kvtest
