#pragma once

#include "platform/instance/instance_protocol.h"

#include <QObject>
#include <QString>

#include <functional>

class QLocalServer;
class QLocalSocket;

namespace kv {

// The running instance's door for later starts of the program: a local socket that takes one
// request per connection, hands it to the handler and writes the handler's reply back. Only
// processes of this user get in: the socket lies in the user's private folder and every
// connection's peer is checked by its user ID as well.
class InstanceServer : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<InstanceReply(const InstanceRequest&)>;

    // How long a connection may take to send its request.
    static constexpr int kRequestTimeoutMs = 5000;

    explicit InstanceServer(Handler handler, QObject* parent = nullptr);
    ~InstanceServer() override;

    // Listens at `path`, taking over a socket file left by an instance that ended without
    // removing it: the caller holds the single-instance lock, so no live instance uses it.
    // False, logged, when the socket cannot be made; ErrorString() then tells why.
    [[nodiscard]] bool Listen(const QString& path);
    QString ErrorString() const;
    // The user whose processes get in: the user this process runs as unless set otherwise.
    // Tests set another one to see a connection of a stranger refused without being root.
    void AdmitOnlyUser(long long userId) { admittedUser_ = userId; }

private:
    void Accept();
    void Serve(QLocalSocket* socket);
    void Answer(QLocalSocket* socket, const InstanceReply& reply);

    Handler handler_;
    QLocalServer* server_;
    long long admittedUser_;
};

// The user ID of the process at the other end of a connected local socket; -1 when it cannot
// be had.
long long PeerUserId(qintptr socketDescriptor);

}  // namespace kv
