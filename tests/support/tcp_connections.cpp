/*
 * Accepts every pending connection of a server and keeps each socket's not-yet-taken bytes in a
 * hash. On each readyRead the new bytes are appended and passed to the read handler; on disconnect
 * the socket leaves the hash and is deleted later.
 */
#include "support/tcp_connections.h"

#include <QTcpServer>
#include <QTcpSocket>

namespace kvtest {

TcpConnections::TcpConnections(QTcpServer& server, ReadHandler onRead)
    : onRead_(std::move(onRead)) {
    connect(&server, &QTcpServer::newConnection, this, [this, &server] { Accept(server); });
}

TcpConnections::~TcpConnections() {
    const QList<QTcpSocket*> sockets = unread_.keys();
    for (QTcpSocket* socket : sockets) {
        // Disconnecting first keeps abort from reaching the disconnected lambda, which would
        // remove and deleteLater a socket deleted right here.
        socket->disconnect(this);
        socket->abort();
        delete socket;
    }
}

void TcpConnections::Accept(QTcpServer& server) {
    while (QTcpSocket* socket = server.nextPendingConnection()) {
        // With the server no longer its parent, this object is the socket's only owner, and its
        // destructor deletes it.
        socket->setParent(nullptr);
        unread_.insert(socket, {});
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
            auto found = unread_.find(socket);
            // A socket already removed on disconnect gets no more handler calls.
            if (found == unread_.end()) return;
            found.value() += socket->readAll();
            onRead_(socket, found.value());
        });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            unread_.remove(socket);
            socket->deleteLater();
        });
    }
}

void TcpConnections::StopReading(QTcpSocket* socket) {
    disconnect(socket, &QTcpSocket::readyRead, this, nullptr);
    // The socket stays in the hash so the destructor still closes it; only its buffered bytes are
    // dropped.
    if (auto found = unread_.find(socket); found != unread_.end()) found.value().clear();
}

}  // namespace kvtest
