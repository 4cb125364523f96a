#include "capture/capture_page.h"

#include "platform/capture_link/capture_log.h"

namespace kv {

bool CapturePage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) {
    if (!interceptor_) return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
    qCDebug(lcCapture) << "stopped a navigation while capturing:" << url << type << isMainFrame;
    // The interceptor may end the capture, and with it itself.
    const Interceptor interceptor = interceptor_;
    interceptor(url, type, isMainFrame);
    return false;
}

QWebEnginePage* CapturePage::createWindow(WebWindowType) {
    return nullptr;
}

void CapturePage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString& message,
                                           int lineNumber, const QString& sourceID) {
    // The site's own script errors stay out of the user's way, but not out of the log.
    qCDebug(lcCapture) << "page:" << sourceID << lineNumber << message;
}

}  // namespace kv
