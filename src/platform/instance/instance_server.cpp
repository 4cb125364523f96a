#include "platform/instance/instance_server.h"

#include "platform/platform_log.h"

#include "platform/instance/instance_connection.h"

#include <QLocalServer>

#include <sys/socket.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <functional>
#include <utility>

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

// Hands each accepted descriptor to the server as it is, instead of wrapping it in a
// QLocalSocket of the server's pending queue.
class InstanceListener : public QLocalServer {
public:
    InstanceListener(std::function<void(int)> accept, QObject* parent)
        : QLocalServer(parent), accept_(std::move(accept)) {}

protected:
    void incomingConnection(quintptr socketDescriptor) override {
        accept_(static_cast<int>(socketDescriptor));
    }

private:
    std::function<void(int)> accept_;
};

InstanceServer::InstanceServer(Handler handler, QObject* parent)
    : QObject(parent),
      handler_(std::move(handler)),
      server_(new InstanceListener([this](int descriptor) { Accept(descriptor); }, this)),
      admittedUser_(static_cast<long long>(::geteuid())) {
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    server_->setListenBacklogSize(kListenBacklog);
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

void InstanceServer::Accept(int descriptor) {
    const long long peer = PeerUserId(descriptor);
    if (peer != admittedUser_) {
        qCWarning(lcPlatform) << "Refusing a command connection from user" << peer;
        ::close(descriptor);
        return;
    }
    auto* connection = new InstanceConnection(descriptor, timeoutMs_, this);
    ++live_;
    connect(connection, &InstanceConnection::Finished, this, [this] { --live_; });
    if (live_ > kMaxConnections) {
        qCWarning(lcPlatform) << "Turning a command connection away:" << kMaxConnections
                              << "are being served";
        connection->AnswerAtOnce(
            {false, QStringLiteral("Korvalen is busy with other commands; try again.")});
        return;
    }
    connection->Serve(handler_);
}

}  // namespace kv
