#include "capture/capture_request_guard.h"

#include "capture/engine_network.h"
#include "platform/capture_link/capture_log.h"

namespace kv {

CaptureRequestGuard::~CaptureRequestGuard() {
    if (network_ && mode_ != Mode::Probe) network_->Open();
}

void CaptureRequestGuard::BlockEverything(const CaptureProbe& probe) {
    mode_ = Mode::Everything;
    probe_ = probe;
    // Before the probe is typed: the sockets a page opened earlier are cut with the rest.
    if (network_) network_->Close();
}

void CaptureRequestGuard::BlockAllButTheNextPage() {
    mode_ = Mode::AllButTheNextPage;
    if (network_) network_->Close();
}

void CaptureRequestGuard::BlockOnlyTheProbe() {
    mode_ = Mode::Probe;
    if (network_) network_->Open();
}

void CaptureRequestGuard::interceptRequest(QWebEngineUrlRequestInfo& info) {
    const QUrl& url = info.requestUrl();
    const bool nextPage = mode_ == Mode::AllButTheNextPage &&
                          info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeMainFrame;
    const bool blocked =
        (mode_ == Mode::Everything || (mode_ == Mode::AllButTheNextPage && !nextPage)) ||
        probe_.IsIn(url.toString(QUrl::FullyEncoded));
    // The next page needs the network; the page it replaces is on its way out.
    if (nextPage && !blocked && network_) network_->Open();
    if (blocked) {
        qCDebug(lcCapture) << "stopped a request during the capture:" << info.resourceType() << url;
        info.block(true);
    }
}

}  // namespace kv
