#include "capture/capture_request_guard.h"

#include "platform/capture_link/capture_log.h"

namespace kv {

void CaptureRequestGuard::interceptRequest(QWebEngineUrlRequestInfo& info) {
    const QUrl& url = info.requestUrl();
    if (blockEverything_ || probe_.IsIn(url.toString(QUrl::FullyEncoded))) {
        qCDebug(lcCapture) << "stopped a request during the capture:" << info.resourceType()
                           << url;
        info.block(true);
    }
}

}  // namespace kv
