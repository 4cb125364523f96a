#include "capture/capture_request_guard.h"

#include "platform/capture_link/capture_log.h"

namespace kv {

void CaptureRequestGuard::interceptRequest(QWebEngineUrlRequestInfo& info) {
    const QUrl& url = info.requestUrl();
    const bool nextPage = mode_ == Mode::AllButTheNextPage &&
                          info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeMainFrame;
    const bool blocked =
        (mode_ == Mode::Everything || (mode_ == Mode::AllButTheNextPage && !nextPage)) ||
        probe_.IsIn(url.toString(QUrl::FullyEncoded));
    if (blocked) {
        qCDebug(lcCapture) << "stopped a request during the capture:" << info.resourceType() << url;
        info.block(true);
    }
}

}  // namespace kv
