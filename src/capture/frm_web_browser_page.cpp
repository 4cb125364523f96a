// The window's page comes and goes: when a capture ends, and when the window is closed or
// reused, the page is ended rather than asked to leave. Its processes end at once, so none of
// its timers, unload handlers or dialogs runs with what a capture typed, and a blank page takes
// its place.
#include "capture/capture_page.h"
#include "capture/capture_request_guard.h"
#include "capture/frm_web_browser.h"
#include "capture/page_memory_watch.h"
#include "capture/page_processes.h"
#include "platform/capture_link/capture_log.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QWebEngineView>

namespace kv {
namespace {

const QUrl kBlank(QStringLiteral("about:blank"));

// A page given up is checked this often for whether it may go.
constexpr int kRetiredCheckMs = 500;
// Its guard must have been asked about no request for this long after its process ended.
constexpr qint64 kRetiredQuietMs = 2000;
// And it goes after this long in any case.
constexpr qint64 kRetiredLongestMs = 60000;
const char* const kProcessGone = "kvProcessGone";

}  // namespace

void frmWebBrowser::ReplacePage() {
    CapturePage* old = page_;
    // Whatever its process sent before it ended still meets its guard, which lets nothing by.
    requestGuard_->BlockEverything(probe_);
    old->SetInterceptor({});
    const QList<qint64> ended =
        EndPageProcesses(QCoreApplication::applicationPid(), old->renderProcessPid());
    qCInfo(lcCapture) << "the page" << old->url() << "was ended; its processes:" << ended;
    old->EndDialogs();
    RetirePage(old);

    SetUpPage();
    watch_->Follow(page_);
    // The blank page is no page the user is told is loading.
    skipBlankPage_ = true;
    page_->setUrl(kBlank);
}

void frmWebBrowser::RetirePage(CapturePage* page) {
    disconnect(page, nullptr, this, nullptr);
    page->setWebChannel(nullptr);
    retiredPages_.append(page);
    // Requests the page's process sent before it ended still arrive, from the engine's queues,
    // after the engine has told of its end: the page and its guard stay until they have.
    if (page->renderProcessPid() <= 0) page->setProperty(kProcessGone, true);
    connect(page, &QWebEnginePage::renderProcessTerminated, page,
            [page] { page->setProperty(kProcessGone, true); });
    auto* check = new QTimer(page);
    check->setInterval(kRetiredCheckMs);
    QElapsedTimer since;
    since.start();
    const QPointer<CapturePage> retired(page);
    connect(check, &QTimer::timeout, this, [this, retired, since] {
        DeleteRetiredPage(retired, since.elapsed() > kRetiredLongestMs);
    });
    check->start();
}

void frmWebBrowser::DeleteRetiredPage(const QPointer<CapturePage>& page, bool overdue) {
    // A dialog of the page on the stack returns into it: it goes once the dialog has ended.
    if (!page || page->InDialog()) return;
    const auto* guard = page->findChild<CaptureRequestGuard*>();
    const bool drained = page->property(kProcessGone).toBool() &&
                         (!guard || guard->MsSinceLastRequest() >= kRetiredQuietMs);
    if (!drained && !overdue) return;
    if (!drained) qCWarning(lcCapture) << "a page given up is deleted before it was quiet";
    retiredPages_.removeOne(page.data());
    page->deleteLater();
}

void frmWebBrowser::ReopenCapturedPage() {
    if (!pageUrlAtCapture_.isValid() || pageUrlAtCapture_ == kBlank) return;
    reopenedUrl_ = pageUrlAtCapture_;
    Navigate(pageUrlAtCapture_);
}

}  // namespace kv
