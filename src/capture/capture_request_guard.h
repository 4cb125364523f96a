#pragma once

#include "search/capture_probe.h"

#include <QWebEngineUrlRequestInterceptor>

namespace kv {

// Keeps what a capture types from reaching the site. While the probe is in a field, no request
// leaves the page at all (suggestion fetches, beacons, sockets, pictures alike); once the field
// has its own text back, any request whose address still carries one of the probe's words is
// stopped, for a page's timers may still send what they read while the probe was there.
class CaptureRequestGuard : public QWebEngineUrlRequestInterceptor {
    Q_OBJECT
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;

    void BlockEverything() { blockEverything_ = true; }
    // Ends the block on everything; requests carrying the probe's words stay blocked.
    void BlockOnly(const CaptureProbe& probe) {
        blockEverything_ = false;
        probe_ = probe;
    }
    bool BlocksEverything() const { return blockEverything_; }

    void interceptRequest(QWebEngineUrlRequestInfo& info) override;

private:
    bool blockEverything_ = false;
    CaptureProbe probe_;
};

}  // namespace kv
