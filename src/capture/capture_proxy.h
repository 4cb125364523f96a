#pragma once

#include "capture/host_rules.h"

#include <QObject>
#include <QSet>

class QTcpServer;

namespace kv {

class ProxyConnection;

// An HTTP proxy on 127.0.0.1 that all of the web engine's traffic goes through (pages, workers,
// WebSockets), so that a capture can stop everything the request interceptor never sees. Open,
// it relays plain requests and CONNECT tunnels; closed, it cuts the connections it holds and
// refuses new ones until it is opened again. Host names are looked up by the engine's own host
// rules, which the engine no longer applies once it speaks to a proxy.
class CaptureProxy : public QObject {
    Q_OBJECT
public:
    explicit CaptureProxy(HostRules rules, QObject* parent = nullptr);
    ~CaptureProxy() override;

    // On 127.0.0.1, at a port of the system's choosing; false (logged) when it cannot listen.
    bool Listen();
    quint16 Port() const;

    void Close();
    void Open();
    bool IsOpen() const { return open_; }
    int ConnectionCount() const { return static_cast<int>(connections_.size()); }

private:
    void Accept();

    QTcpServer* server_ = nullptr;
    HostRules rules_;
    bool open_ = true;
    QSet<ProxyConnection*> connections_;
};

}  // namespace kv
