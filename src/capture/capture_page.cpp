#include "capture/capture_page.h"

#include "platform/capture_link/capture_log.h"

#include <QCheckBox>
#include <QEventLoop>
#include <QInputDialog>
#include <QMessageBox>
#include <QWebEngineView>

namespace kv {
namespace {

// Whose dialog it is: the page's site, as browsers name it, not the window's title.
QString DialogTitle(const QUrl& origin) {
    const QString host = origin.host();
    return host.isEmpty() ? QStringLiteral("This page says") : QStringLiteral("%1 says").arg(host);
}

}  // namespace

bool CapturePage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) {
    if (!interceptor_) {
        const bool accepted = QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
        // The next document starts afresh: the user stopped this one's dialogs, not its
        // successors'.
        if (accepted && isMainFrame) {
            dialogsStopped_ = false;
            dialogLeftOutLogged_ = false;
            lastDialog_.invalidate();
        }
        return accepted;
    }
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

void CapturePage::javaScriptAlert(const QUrl& securityOrigin, const QString& msg) {
    RunDialog(DialogKind::Alert, securityOrigin, msg, {}, nullptr);
}

bool CapturePage::javaScriptConfirm(const QUrl& securityOrigin, const QString& msg) {
    return RunDialog(DialogKind::Confirm, securityOrigin, msg, {}, nullptr);
}

bool CapturePage::javaScriptPrompt(const QUrl& securityOrigin, const QString& msg,
                                   const QString& defaultValue, QString* result) {
    return RunDialog(DialogKind::Prompt, securityOrigin, msg, defaultValue, result);
}

void CapturePage::EndDialogs() {
    dialogsEnded_ = true;
    if (dialog_) dialog_->reject();
}

bool CapturePage::RunDialog(DialogKind kind, const QUrl& origin, const QString& message,
                            const QString& defaultValue, QString* result) {
    // A capture presses OK for the user: a search that asks first ("leave this page?", "search
    // for this?") goes on to the navigation the capture stops. A prompt has no answer to give.
    if (interceptor_) {
        qCInfo(lcCapture) << "a dialog of the page was answered during the capture:" << message;
        return kind != DialogKind::Prompt;
    }
    QWebEngineView* view = QWebEngineView::forPage(this);
    QWidget* window = view ? view->window() : nullptr;
    // Nothing is shown for a page that is going, that the user has silenced, whose window is
    // not shown, or while another of its dialogs waits (a frame's, from a process of its own).
    if (dialogsEnded_ || dialogsStopped_ || !window || !window->isVisible() || dialogDepth_ > 0) {
        // A page that loops its dialogs would fill the log: the first is told.
        if (!dialogLeftOutLogged_)
            qCInfo(lcCapture) << "a dialog of the page was not shown (nor are the next):"
                              << message;
        dialogLeftOutLogged_ = true;
        return false;
    }

    // Beside the window, not over it: the window's Cancel and close box keep working.
    QDialog* dialog = nullptr;
    QMessageBox* box = nullptr;
    QInputDialog* input = nullptr;
    if (kind == DialogKind::Prompt) {
        input = new QInputDialog(window);
        input->setLabelText(message);
        input->setTextValue(defaultValue);
        dialog = input;
    } else {
        box = new QMessageBox(QMessageBox::NoIcon, {}, message, QMessageBox::Ok, window);
        if (kind == DialogKind::Confirm) box->addButton(QMessageBox::Cancel);
        // A page that shows one dialog after another would have the user do nothing else.
        if (lastDialog_.isValid() && lastDialog_.elapsed() < kDialogsInARowMs)
            box->setCheckBox(
                new QCheckBox(QStringLiteral("Don't let this page show more dialogs")));
        dialog = box;
    }
    dialog->setObjectName(QStringLiteral("PageDialog"));
    dialog->setWindowTitle(DialogTitle(origin));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::NonModal);

    dialog_ = dialog;
    QEventLoop loop;
    connect(dialog, &QDialog::finished, &loop, &QEventLoop::quit);
    connect(dialog, &QObject::destroyed, &loop, &QEventLoop::quit);
    dialog->show();
    ++dialogDepth_;
    loop.exec();
    --dialogDepth_;

    bool accepted = false;
    if (dialog_) {
        if (box) {
            accepted = box->clickedButton() == box->button(QMessageBox::Ok);
            if (box->checkBox() && box->checkBox()->isChecked()) {
                qCInfo(lcCapture) << "the user stopped the page's dialogs";
                dialogsStopped_ = true;
            }
        } else {
            accepted = input->result() == QDialog::Accepted;
            if (accepted && result) *result = input->textValue();
        }
        dialog->close();
    }
    dialog_ = nullptr;
    lastDialog_.start();
    emit DialogEnded();
    return accepted && !dialogsEnded_;
}

}  // namespace kv
