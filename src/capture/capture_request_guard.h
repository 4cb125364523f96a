#pragma once

#include "search/capture_probe.h"

#include <QWebEngineUrlRequestInterceptor>

namespace kv {

class EngineNetwork;

// Keeps what a capture types from reaching the site. While the probe is in a field, no request
// leaves the page at all (suggestion fetches, beacons, sockets, pictures alike). Once the field
// has its own text back, any request whose address still carries one of the probe's words is
// stopped, for a page's timers may still send what they read while the probe was there.
class CaptureRequestGuard : public QWebEngineUrlRequestInterceptor {
    Q_OBJECT
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
    // Goes with the window, after its page: what this guard closed is open again.
    ~CaptureRequestGuard() override;

    // What this guard cannot see (sockets, workers) it stops at the engine's proxy, closed
    // whenever everything is blocked.
    void SetNetwork(EngineNetwork* network) { network_ = network; }

    // While the probe is in a field.
    void BlockEverything(const CaptureProbe& probe);
    // After a stored capture, until the page has been replaced: the next page may load, nothing
    // else.
    void BlockAllButTheNextPage();
    // Requests that carry the probe's words stay blocked.
    void BlockOnlyTheProbe();
    bool HoldsThePage() const { return mode_ == Mode::AllButTheNextPage; }

    void interceptRequest(QWebEngineUrlRequestInfo& info) override;

private:
    enum class Mode { Probe, Everything, AllButTheNextPage };
    Mode mode_ = Mode::Probe;
    CaptureProbe probe_;
    EngineNetwork* network_ = nullptr;
};

}  // namespace kv
