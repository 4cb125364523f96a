#pragma once

#include "platform/instance/instance_protocol.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

class QSocketNotifier;

namespace kv {

// The running instance's door for later starts of the program: a local socket that takes one
// request per connection, hands it to the handler and writes the handler's reply back. Only
// processes of this user get in: the socket lies in the user's private folder and every
// connection's peer is checked by its user ID as well. Every request gets a reply line, an
// error when it is broken, too long, cut off or late. A flood costs a bounded amount: at most
// kMaxConnections are served at once, each for at most its time-out; a connection beyond
// that is told at once that the instance is busy. A plain Unix socket watched by a
// QSocketNotifier: the instance listens from its start on, and a Qt Network server here would
// load that library and the ones it brings into every start.
class InstanceServer : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<InstanceReply(const InstanceRequest&)>;

    // How long a connection may take to send its request, and then to take its reply.
    static constexpr int kRequestTimeoutMs = 5000;
    // Connections served at once; each holds a descriptor and up to kMaxInstanceLineBytes.
    static constexpr int kMaxConnections = 128;
    // Connections the system holds for the server before it takes them: a burst of starts
    // (a held-down key bound to "korvalen --toggle") must not find the queue full.
    static constexpr int kListenBacklog = 1024;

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
    // Tests shorten the time-out to see late connections answered and freed.
    void SetRequestTimeout(int timeoutMs) { timeoutMs_ = timeoutMs; }
    // The connections being served now.
    int LiveConnections() const { return live_; }

private:
    [[nodiscard]] bool Fail(const char* doing, const QString& path);
    void AcceptPending();
    void Accept(int descriptor);
    void Close();

    Handler handler_;
    int listener_ = -1;
    QString path_;
    QString error_;
    QSocketNotifier* incoming_ = nullptr;
    // Out of descriptors: accepting pauses for a moment instead of spinning.
    QTimer resume_;
    long long admittedUser_;
    int timeoutMs_ = kRequestTimeoutMs;
    int live_ = 0;
};

// The user ID of the process at the other end of a connected local socket; -1 when it cannot
// be had.
long long PeerUserId(qintptr socketDescriptor);

}  // namespace kv
