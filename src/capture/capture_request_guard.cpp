#include "capture/capture_request_guard.h"

#include "capture/engine_network.h"
#include "platform/capture_link/capture_log.h"

namespace kv {

void CaptureRequestGuard::BlockEverything(const CaptureProbe& probe) {
    mode_ = Mode::Everything;
    probe_ = probe;
    // Before the probe is typed: the sockets a page opened earlier are cut with the rest.
    if (network_) network_->Close();
}

void CaptureRequestGuard::BlockOnlyTheProbe(const CaptureProbe& probe) {
    mode_ = Mode::Probe;
    probe_ = probe;
    if (network_) network_->Open();
}

void CaptureRequestGuard::interceptRequest(QWebEngineUrlRequestInfo& info) {
    lastRequest_.start();
    const QUrl& url = info.requestUrl();
    const bool blocked = mode_ == Mode::Everything || probe_.IsIn(url.toString(QUrl::FullyEncoded));
    if (blocked) {
        qCDebug(lcCapture) << "stopped a request during the capture:" << info.resourceType() << url;
        info.block(true);
    }
}

}  // namespace kv
