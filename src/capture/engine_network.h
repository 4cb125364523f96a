#pragma once

#include <QThread>

namespace kv {

class CaptureProxy;

// All of the web engine's traffic goes through Korvalen's own proxy, so that while a capture runs
// nothing at all leaves the engine: not a page's requests, nor its WebSockets, nor what its
// service and shared workers fetch, which the request interceptor never sees. One per process,
// as the engine's flags are; made after the application object and before the engine's first
// page, for the engine reads its flags once, when it starts.
class EngineNetwork {
public:
    // Starts the proxy on a thread of its own, with the host rules of
    // QTWEBENGINE_CHROMIUM_FLAGS (the engine does not look up the names it hands a proxy), and
    // points the engine's flags at it, addresses of this computer included.
    EngineNetwork();
    ~EngineNetwork();
    EngineNetwork(const EngineNetwork&) = delete;
    EngineNetwork& operator=(const EngineNetwork&) = delete;

    // The one of this process, or null before it is made.
    static EngineNetwork* Current();

    // False when the proxy could not start: the engine then connects by itself.
    bool IsFiltering() const { return port_ != 0; }
    quint16 Port() const { return port_; }
    // Cuts every connection the engine holds and refuses new ones until Open(). Returns once
    // they are cut.
    void Close();
    void Open();
    // Keeps the proxy closed, whatever Open() says, until `owner` has been destroyed: a page's
    // profile, whose workers may still hold what a capture typed.
    void HoldClosedUntilGone(QObject* owner);
    bool IsOpen() const { return open_; }
    // The engine follows its flags only while the application takes the system's proxy
    // settings: sets them again after something else set the application's proxy.
    void PointEngineAtProxy() const;

private:
    void Apply();

    QThread thread_;
    CaptureProxy* proxy_ = nullptr;
    quint16 port_ = 0;
    bool open_ = true;
    bool closedForCapture_ = false;
    int holds_ = 0;
};

}  // namespace kv
