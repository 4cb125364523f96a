#include "platform/instance/instance_server.h"

#include "platform/platform_log.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

#include <sys/socket.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <memory>

namespace kv {

long long PeerUserId(qintptr socketDescriptor) {
    struct ucred credentials {};
    socklen_t length = sizeof credentials;
    if (::getsockopt(static_cast<int>(socketDescriptor), SOL_SOCKET, SO_PEERCRED, &credentials,
                     &length) != 0 ||
        length != sizeof credentials) {
        qCWarning(lcPlatform, "Cannot tell who connected to the instance socket: %s",
                  std::strerror(errno));
        return -1;
    }
    return credentials.uid;
}

InstanceServer::InstanceServer(Handler handler, QObject* parent)
    : QObject(parent),
      handler_(std::move(handler)),
      server_(new QLocalServer(this)),
      admittedUser_(static_cast<long long>(::geteuid())) {
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server_, &QLocalServer::newConnection, this, &InstanceServer::Accept);
}

InstanceServer::~InstanceServer() {
    server_->close();
}

bool InstanceServer::Listen(const QString& path) {
    QLocalServer::removeServer(path);
    if (!server_->listen(path)) {
        qCWarning(lcPlatform) << "Cannot listen for commands at" << path << server_->errorString()
                              << "; korvalen --toggle and --search will not reach this instance";
        return false;
    }
    return true;
}

QString InstanceServer::ErrorString() const {
    return server_->errorString();
}

void InstanceServer::Accept() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        const long long peer = PeerUserId(socket->socketDescriptor());
        if (peer != admittedUser_) {
            qCWarning(lcPlatform) << "Refusing a command connection from user" << peer;
            socket->abort();
            socket->deleteLater();
            continue;
        }
        Serve(socket);
    }
}

void InstanceServer::Serve(QLocalSocket* socket) {
    auto reader = std::make_shared<InstanceLineReader>();
    auto* timeout = new QTimer(socket);
    timeout->setSingleShot(true);
    connect(timeout, &QTimer::timeout, socket, [socket] {
        qCWarning(lcPlatform) << "A command connection sent no complete request in time";
        socket->abort();
    });
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    const auto read = [this, socket, reader, timeout] {
        if (reader->Current() != InstanceLineReader::State::Incomplete) return;
        while (socket->bytesAvailable() > 0 &&
               reader->Add(socket->read(kMaxInstanceLineBytes + 1)) ==
                   InstanceLineReader::State::Incomplete) {
        }
        switch (reader->Current()) {
            case InstanceLineReader::State::Incomplete:
                return;
            case InstanceLineReader::State::TooLong:
                timeout->stop();
                qCWarning(lcPlatform)
                    << "Refusing a command longer than" << kMaxInstanceLineBytes << "bytes";
                Answer(socket, {false, QStringLiteral("The command is too long.")});
                return;
            case InstanceLineReader::State::Complete:
                break;
        }
        timeout->stop();
        QString error;
        const std::optional<InstanceRequest> request = DecodeRequest(reader->Line(), &error);
        if (!request) {
            qCWarning(lcPlatform) << "Refusing a command that is not valid:" << error;
            Answer(socket, {false, QStringLiteral("The command is not valid: ") + error + '.'});
            return;
        }
        Answer(socket, handler_(*request));
    };
    connect(socket, &QLocalSocket::readyRead, this, read);
    timeout->start(kRequestTimeoutMs);
    if (socket->bytesAvailable() > 0) read();
}

void InstanceServer::Answer(QLocalSocket* socket, const InstanceReply& reply) {
    socket->write(EncodeReply(reply));
    // Closes once the reply is written; the peer's end of the connection deletes the socket.
    socket->disconnectFromServer();
}

}  // namespace kv
