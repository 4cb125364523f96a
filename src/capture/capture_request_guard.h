#pragma once

#include "search/capture_probe.h"

#include <QElapsedTimer>
#include <QWebEngineUrlRequestInterceptor>

#include <limits>

namespace kv {

class EngineNetwork;

// Keeps what a capture types from reaching the site. While the probe is in a field, no request
// leaves the page at all (suggestion fetches, beacons, sockets, pictures alike); a page ended
// after its capture keeps refusing everything until it is deleted. Otherwise any request whose
// address carries one of the probe's words is stopped. Each page has a guard of its own.
class CaptureRequestGuard : public QWebEngineUrlRequestInterceptor {
    Q_OBJECT
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;

    // What this guard cannot see (sockets, workers) it stops at the engine's proxy, closed
    // whenever everything is blocked.
    void SetNetwork(EngineNetwork* network) { network_ = network; }

    // While the probe is in a field, and for a page given up.
    void BlockEverything(const CaptureProbe& probe);
    // Requests that carry the probe's words stay blocked; the proxy is open again.
    void BlockOnlyTheProbe(const CaptureProbe& probe);

    // Since the guard was last asked about a request. The requests a page's process sent just
    // before it ended reach the guard for a while after: a guard asked about none for a while
    // has seen the last of them.
    qint64 MsSinceLastRequest() const {
        return lastRequest_.isValid() ? lastRequest_.elapsed() : std::numeric_limits<qint64>::max();
    }

    void interceptRequest(QWebEngineUrlRequestInfo& info) override;

private:
    enum class Mode { Probe, Everything };
    Mode mode_ = Mode::Probe;
    CaptureProbe probe_;
    QElapsedTimer lastRequest_;
    EngineNetwork* network_ = nullptr;
};

}  // namespace kv
