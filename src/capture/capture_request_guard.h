#pragma once

#include "search/capture_probe.h"

#include <QElapsedTimer>
#include <QWebEngineUrlRequestInterceptor>

#include <limits>

namespace kv {

// Keeps what a capture types from reaching the site. While the probe is in a field, no request
// leaves the page at all (suggestion fetches, beacons, sockets, pictures alike); a page ended
// after its capture keeps refusing everything until it is deleted. Otherwise any request whose
// address carries one of the probe's words is stopped.
class CaptureRequestGuard : public QWebEngineUrlRequestInterceptor {
    Q_OBJECT
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;

    // While the probe is in a field.
    void BlockEverything(const CaptureProbe& probe) {
        mode_ = Mode::Everything;
        probe_ = probe;
    }
    // Requests that carry the probe's words stay blocked.
    void BlockOnlyTheProbe(const CaptureProbe& probe) {
        mode_ = Mode::Probe;
        probe_ = probe;
    }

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
};

}  // namespace kv
