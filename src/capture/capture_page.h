#pragma once

#include <QElapsedTimer>
#include <QPointer>
#include <QUrl>
#include <QWebEnginePage>

#include <functional>

class QDialog;

namespace kv {

// The capture browser's page. Links and scripts that would open another window do nothing.
// While a capture runs, every navigation of any frame is stopped and handed to the capture
// instead, so the site never receives what the capture typed.
//
// The page's own dialogs (alert, confirm, prompt, "leave this page?") never trap the window:
// each is a box of its own beside the window, which Cancel, the close box and the next search
// close, and the page is offered to be kept from showing more after two in a short time.
// During a capture they are answered without being shown, as the user would answer them to let
// the search go on.
class CapturePage : public QWebEnginePage {
    Q_OBJECT
public:
    using QWebEnginePage::QWebEnginePage;
    using Interceptor = std::function<void(const QUrl& url, NavigationType type, bool mainFrame)>;

    // What a dialog of the page offers, beside its message, when it comes soon after another.
    static constexpr int kDialogsInARowMs = 3000;

    // Given each navigation while set; the navigation is refused.
    void SetInterceptor(Interceptor interceptor) { interceptor_ = std::move(interceptor); }
    bool IsIntercepting() const { return static_cast<bool>(interceptor_); }

    // The page is being given up: a dialog of it that is shown closes as if cancelled, and it
    // shows none again.
    void EndDialogs();
    // True while one of the page's dialogs waits for the user; the page must outlive it.
    bool InDialog() const { return dialogDepth_ > 0; }

signals:
    // A dialog of the page was answered or closed, and the page may be deleted if given up.
    void DialogEnded();

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage* createWindow(WebWindowType type) override;
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message,
                                  int lineNumber, const QString& sourceID) override;
    void javaScriptAlert(const QUrl& securityOrigin, const QString& msg) override;
    bool javaScriptConfirm(const QUrl& securityOrigin, const QString& msg) override;
    bool javaScriptPrompt(const QUrl& securityOrigin, const QString& msg,
                          const QString& defaultValue, QString* result) override;

private:
    enum class DialogKind { Alert, Confirm, Prompt };
    // Shows the dialog and waits for its answer without holding up the window: true for OK.
    bool RunDialog(DialogKind kind, const QUrl& origin, const QString& message,
                   const QString& defaultValue, QString* result);

    Interceptor interceptor_;
    int dialogDepth_ = 0;
    bool dialogsEnded_ = false;
    // The user chose to see no more of this page's dialogs.
    bool dialogsStopped_ = false;
    bool dialogLeftOutLogged_ = false;
    QElapsedTimer lastDialog_;
    QPointer<QDialog> dialog_;
};

}  // namespace kv
