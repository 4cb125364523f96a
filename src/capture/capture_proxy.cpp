/*
 * Runs a loopback HTTP proxy whose accepted sockets become ProxyConnection objects kept in a set.
 * Open and Close flip a flag that decides whether new sockets are relayed or refused with 403, and
 * Close also cuts every connection in the set. A connection leaves the set through its Ended
 * signal.
 */
#include "capture/capture_proxy.h"

#include "capture/proxy_connection.h"
#include "platform/capture_link/capture_log.h"

#include <QNetworkProxy>
#include <QTcpServer>
#include <QTcpSocket>

namespace kv {

CaptureProxy::CaptureProxy(HostRules rules, QObject* parent)
    : QObject(parent), rules_(std::move(rules)) {}

CaptureProxy::~CaptureProxy() {
    // The connections read the rules, which go with this object.
    Close();
}

bool CaptureProxy::Listen() {
    if (!server_) {
        server_ = new QTcpServer(this);
        // The listening socket itself never goes through an application proxy.
        server_->setProxy(QNetworkProxy::NoProxy);
        connect(server_, &QTcpServer::newConnection, this, &CaptureProxy::Accept);
    }
    if (server_->isListening()) return true;
    // Port 0 lets the system choose; Port() reads it back, and gives 0 before a server exists.
    if (!server_->listen(QHostAddress::LocalHost, 0)) {
        qCCritical(lcCapture) << "the capture proxy cannot listen:" << server_->errorString();
        return false;
    }
    return true;
}

quint16 CaptureProxy::Port() const {
    return server_ ? server_->serverPort() : 0;
}

void CaptureProxy::Close() {
    open_ = false;
    if (!connections_.isEmpty())
        qCDebug(lcCapture) << "the capture proxy cut" << connections_.size() << "connections";
    // The set is emptied before the loop, so that nothing Cut triggers changes the set being
    // walked.
    const QSet<ProxyConnection*> open = std::exchange(connections_, {});
    for (ProxyConnection* connection : open) {
        // Disconnecting first keeps the Ended handler from removing the connection or scheduling
        // its deletion a second time.
        disconnect(connection, nullptr, this, nullptr);
        connection->Cut();
        connection->deleteLater();
    }
}

void CaptureProxy::Open() {
    open_ = true;
}

void CaptureProxy::Accept() {
    // Every pending socket is taken in one call, since one newConnection signal can stand for
    // several.
    while (QTcpSocket* socket = server_->nextPendingConnection()) {
        if (!open_) {
            // Nothing is read: whatever the engine asks for, the answer is no.
            qCDebug(lcCapture) << "the capture proxy refused a connection during a capture";
            socket->write(
                "HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\nConnection: close\r\n"
                "Proxy-Connection: close\r\n\r\n");
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            socket->disconnectFromHost();
            continue;
        }
        auto* connection = new ProxyConnection(socket, rules_, server_->serverPort(), this);
        connections_.insert(connection);
        connect(connection, &ProxyConnection::Ended, this, [this](ProxyConnection* ended) {
            connections_.remove(ended);
            ended->deleteLater();
        });
    }
}

}  // namespace kv
