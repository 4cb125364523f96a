// The window's page comes and goes: when a capture ends, and when the window is closed or
// reused, the page is ended rather than asked to leave. Its processes end at once, so none of
// its timers, unload handlers or dialogs runs with what a capture typed, and a blank page takes
// its place. Each opening of the window has a profile of its own, kept in memory only: the page
// that replaces one of a closed or reused window is made in a new profile, and the old profile
// goes after its pages, the engine's proxy closed until it has.
#include "capture/capture_page.h"
#include "capture/capture_request_guard.h"
#include "capture/engine_network.h"
#include "capture/frm_web_browser.h"
#include "capture/page_memory_watch.h"
#include "capture/page_processes.h"
#include "platform/capture_link/capture_log.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QWebChannel>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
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
const char* const kGoing = "kvGoing";

QString ReadResource(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qCCritical(lcCapture) << "cannot read" << path << file.errorString();
        return {};
    }
    return QString::fromUtf8(file.readAll());
}

}  // namespace

void frmWebBrowser::ReplacePage(NextProfile next) {
    CapturePage* old = page_;
    // Whatever its process sent before it ended still meets its guard, which lets nothing by;
    // what the guard never sees (sockets, workers) meets the engine's proxy, closed with it.
    requestGuard_->BlockEverything(probe_);
    old->SetInterceptor({});
    const QList<qint64> ended =
        EndPageProcesses(QCoreApplication::applicationPid(), old->renderProcessPid());
    qCInfo(lcCapture) << "the page" << old->url() << "was ended; its processes:" << ended;
    old->EndDialogs();
    RetirePage(old);

    if (next == NextProfile::kFreshProfile) {
        // The old profile's service workers live as long as it does and may hold what a
        // capture typed: nothing leaves the engine until it has gone, after its pages.
        QWebEngineProfile* oldProfile = std::exchange(profile_, new QWebEngineProfile(this));
        oldProfiles_.append(oldProfile);
        if (EngineNetwork* network = EngineNetwork::Current())
            network->HoldClosedUntilGone(oldProfile);
        profileUsed_ = false;
    }
    SetUpPage(profile_);
    // What the new page sends is still checked for the last probe's words; the proxy is open
    // again, unless an old profile keeps it closed.
    requestGuard_->BlockOnlyTheProbe(probe_);
    watch_->Follow(page_);
    // The blank page is no page the user is told is loading.
    skipBlankPage_ = true;
    page_->setUrl(kBlank);
}

void frmWebBrowser::SetUpPage(QWebEngineProfile* profile) {
    page_ = new CapturePage(profile, webBrowser_);
    pageShown_ = false;
    // The page's own: a page given up keeps refusing what its process sent, whatever the next
    // page's guard lets by.
    requestGuard_ = new CaptureRequestGuard(page_);
    requestGuard_->SetNetwork(EngineNetwork::Current());
    page_->setUrlRequestInterceptor(requestGuard_);
    // Only the capture script's world has the channel: page scripts cannot reach the window. The
    // script runs in the top frame alone and reaches the frames of the page's origin itself.
    page_->setWebChannel(channel_, QWebEngineScript::ApplicationWorld);
    QWebEngineScript script;
    script.setName(QStringLiteral("korvalen-capture"));
    script.setInjectionPoint(QWebEngineScript::DocumentReady);
    script.setWorldId(QWebEngineScript::ApplicationWorld);
    script.setRunsOnSubFrames(false);
    script.setSourceCode(ReadResource(QStringLiteral(":/qtwebchannel/qwebchannel.js")) +
                         QLatin1Char('\n') +
                         ReadResource(QStringLiteral(":/korvalen/capture/capture.js")));
    page_->scripts().insert(script);
    webBrowser_->setPage(page_);
    connect(page_, &QWebEnginePage::loadStarted, this, &frmWebBrowser::LoadStarted);
    connect(page_, &QWebEnginePage::loadFinished, this, &frmWebBrowser::LoadFinished);
    connect(page_, &QWebEnginePage::urlChanged, this, &frmWebBrowser::UrlChanged);
    connect(page_, &QWebEnginePage::urlChanged, this, &frmWebBrowser::PageAddressChanged);
    connect(page_, &QWebEnginePage::linkHovered, this,
            [this](const QString& url) { statusText_->setText(url.trimmed()); });
    connect(page_, &QWebEnginePage::loadProgress, this, [this](int progress) {
        pgbStatus_->setVisible(progress > 0 && progress < 100);
        pgbStatus_->setValue(qMax(progress, 1));
    });
    connect(page_, &QWebEnginePage::renderProcessTerminated, this,
            [this](QWebEnginePage::RenderProcessTerminationStatus status, int exitCode) {
                qCWarning(lcCapture) << "the page's renderer ended:" << status << exitCode;
                cmdOk_->setEnabled(false);
                if (captureMode_ == kCapturing) {
                    // What stopped once may stop again: it is not opened again by itself.
                    Fail(QMessageBox::Warning,
                         QStringLiteral("The page stopped working before it sent its search "
                                        "form. Nothing was stored."),
                         AfterFailure::ShowBlank);
                } else {
                    statusText_->setText(QStringLiteral("The page stopped working."));
                }
            });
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
    if (!page || page->InDialog() || page->property(kGoing).toBool()) return;
    const auto* guard = page->findChild<CaptureRequestGuard*>();
    const bool drained = page->property(kProcessGone).toBool() &&
                         (!guard || guard->MsSinceLastRequest() >= kRetiredQuietMs);
    if (!drained && !overdue) return;
    if (!drained) qCWarning(lcCapture) << "a page given up is deleted before it was quiet";
    // Listed until it is gone, so that the window's end deletes it before its profile.
    page->setProperty(kGoing, true);
    QWebEngineProfile* profile = page->profile();
    connect(page, &QObject::destroyed, this, [this, gone = page.data(), profile] {
        retiredPages_.removeOne(gone);
        DeleteProfileIfUnused(profile);
    });
    page->deleteLater();
}

void frmWebBrowser::DeleteProfileIfUnused(QWebEngineProfile* profile) {
    if (!oldProfiles_.contains(profile)) return;
    for (const CapturePage* page : std::as_const(retiredPages_))
        if (page->profile() == profile) return;
    oldProfiles_.removeOne(profile);
    qCDebug(lcCapture) << "an earlier profile of the window is deleted";
    // The engine's proxy opens as it goes, unless another old profile or a capture keeps it
    // closed.
    delete profile;
    if (oldProfiles_.isEmpty() && pendingAddress_.isValid()) {
        // The blank page may not have finished loading yet: its end is not this page's.
        deferredLoadStarting_ = true;
        Navigate(std::exchange(pendingAddress_, {}));
    }
}

void frmWebBrowser::ReopenCapturedPage() {
    if (!pageUrlAtCapture_.isValid() || pageUrlAtCapture_ == kBlank) return;
    reopenedUrl_ = pageUrlAtCapture_;
    Navigate(pageUrlAtCapture_);
}

}  // namespace kv
