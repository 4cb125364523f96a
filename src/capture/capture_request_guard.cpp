#include "capture/capture_request_guard.h"

#include "platform/capture_link/capture_log.h"

namespace kv {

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
