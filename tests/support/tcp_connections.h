#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>

#include <functional>

class QTcpServer;
class QTcpSocket;

namespace kvtest {

// The connections a test server accepts, each with the bytes it has sent and the server has
// not yet taken. The sockets are owned here, not by the server, and closed when this ends.
class TcpConnections : public QObject {
    Q_OBJECT
public:
    // Called each time a socket has sent more; `unread` holds what the handler left of earlier
    // reads, followed by the new bytes. The handler removes what it has taken.
    using ReadHandler = std::function<void(QTcpSocket* socket, QByteArray& unread)>;

    TcpConnections(QTcpServer& server, ReadHandler onRead);
    ~TcpConnections() override;

    // Whatever else arrives on the socket is not read.
    void StopReading(QTcpSocket* socket);

private:
    void Accept(QTcpServer& server);

    ReadHandler onRead_;
    QHash<QTcpSocket*, QByteArray> unread_;
};

}  // namespace kvtest
