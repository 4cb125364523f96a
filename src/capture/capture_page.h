#pragma once

#include <QUrl>
#include <QWebEnginePage>

#include <functional>

namespace kv {

// The capture browser's page. Links and scripts that would open another window do nothing.
// While a capture runs, every navigation of any frame is stopped and handed to the capture
// instead, so the site never receives what the capture typed.
class CapturePage : public QWebEnginePage {
    Q_OBJECT
public:
    using QWebEnginePage::QWebEnginePage;
    using Interceptor = std::function<void(const QUrl& url, NavigationType type, bool mainFrame)>;

    // Given each navigation while set; the navigation is refused.
    void SetInterceptor(Interceptor interceptor) { interceptor_ = std::move(interceptor); }
    bool IsIntercepting() const { return static_cast<bool>(interceptor_); }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage* createWindow(WebWindowType type) override;
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message,
                                  int lineNumber, const QString& sourceID) override;

private:
    Interceptor interceptor_;
};

}  // namespace kv
