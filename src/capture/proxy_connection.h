#pragma once

#include "capture/host_rules.h"

#include <QByteArray>
#include <QObject>

class QTcpSocket;

namespace kv {

// One connection the web engine opened to the capture proxy: a CONNECT tunnel (secure pages,
// WebSockets) or a single plain HTTP request, relayed to the site it names. A plain request is
// sent with "Connection: close" and its answer marked so, so the engine never sends a second
// request, perhaps for another site, down the same connection.
class ProxyConnection : public QObject {
    Q_OBJECT
public:
    // Takes the accepted socket. `ownPort` is the proxy's: a request to the proxy itself is
    // refused rather than looped back.
    ProxyConnection(QTcpSocket* client, const HostRules& rules, quint16 ownPort,
                    QObject* parent = nullptr);
    ~ProxyConnection() override;

    // Ends both sides at once; what is buffered is dropped.
    void Cut();

signals:
    // Both sides have closed; the connection may be deleted.
    void Ended(ProxyConnection* connection);

private:
    enum class State { ReadingRequest, Connecting, Relaying, Ending };

    void ReadClient();
    void ReadSite();
    bool TakeRequestHead();
    void Refuse(const QByteArray& status, const QByteArray& text);
    void SiteConnected();
    void SiteFailed();
    // Moves what one side has sent to the other, as far as the other takes it.
    void Relay(QTcpSocket* from, QTcpSocket* to);
    void MaybeEnded();

    QTcpSocket* client_;
    QTcpSocket* site_ = nullptr;
    const HostRules& rules_;
    quint16 ownPort_;
    State state_ = State::ReadingRequest;
    bool tunnel_ = false;
    bool ended_ = false;
    QByteArray head_;
    // The plain request as it goes to the site, until the site answers the connection.
    QByteArray toSite_;
    // The site's answer, until its header has been marked "close".
    QByteArray answerHead_;
    bool answerHeadDone_ = false;
    QString target_;
};

}  // namespace kv
