// The window's page: each opening gets a new one, in a profile of its own.
#include "capture/capture_page.h"
#include "capture/capture_request_guard.h"
#include "capture/engine_network.h"
#include "capture/frm_web_browser.h"
#include "capture/page_memory_watch.h"
#include "platform/capture_link/capture_log.h"

#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QWebChannel>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>

namespace kv {
namespace {

QString ReadResource(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qCCritical(lcCapture) << "cannot read" << path << file.errorString();
        return {};
    }
    return QString::fromUtf8(file.readAll());
}

QWebEngineScript CaptureScript() {
    QWebEngineScript script;
    script.setName(QStringLiteral("korvalen-capture"));
    script.setInjectionPoint(QWebEngineScript::DocumentReady);
    script.setWorldId(QWebEngineScript::ApplicationWorld);
    script.setRunsOnSubFrames(true);
    script.setSourceCode(ReadResource(QStringLiteral(":/qtwebchannel/qwebchannel.js")) +
                         QLatin1Char('\n') +
                         ReadResource(QStringLiteral(":/korvalen/capture/capture.js")));
    return script;
}

}  // namespace

void frmWebBrowser::OpenFreshPage() {
    // Off the record: cookies, caches, local storage, IndexedDB and service workers live in
    // memory, and go with the profile.
    auto* profile = new QWebEngineProfile(this);
    auto* page = new CapturePage(profile, webBrowser_);
    page->setUrlRequestInterceptor(requestGuard_);
    // Only the capture script's world has the channel: page scripts cannot reach the window.
    page->setWebChannel(channel_, QWebEngineScript::ApplicationWorld);
    page->scripts().insert(CaptureScript());
    ConnectPage(page);
    CapturePage* old = std::exchange(page_, page);
    webBrowser_->setPage(page);
    if (memoryWatch_) memoryWatch_->Follow(page);
    pageUsed_ = false;
    if (!old) return;
    disconnect(old, nullptr, this, nullptr);
    // Gone before the next page loads: its service workers live as long as its profile and may
    // hold what a capture typed, so nothing leaves the engine until the profile has gone. Called
    // from the window's own events and the tray program's messages, never from a signal of the
    // page, so the page is deleted at once, then its profile, which outlives its pages.
    QWebEngineProfile* oldProfile = old->profile();
    if (EngineNetwork* network = EngineNetwork::Current()) network->HoldClosedUntilGone(oldProfile);
    delete old;
    delete oldProfile;
}

void frmWebBrowser::ConnectPage(CapturePage* page) {
    connect(page, &QWebEnginePage::loadStarted, this, &frmWebBrowser::LoadStarted);
    connect(page, &QWebEnginePage::loadFinished, this, &frmWebBrowser::LoadFinished);
    connect(page, &QWebEnginePage::urlChanged, this, &frmWebBrowser::UrlChanged);
    connect(page, &QWebEnginePage::urlChanged, this, &frmWebBrowser::PageAddressChanged);
    connect(page, &QWebEnginePage::linkHovered, this,
            [this](const QString& url) { statusText_->setText(url.trimmed()); });
    connect(page, &QWebEnginePage::loadProgress, this, [this](int progress) {
        pgbStatus_->setVisible(progress > 0 && progress < 100);
        pgbStatus_->setValue(qMax(progress, 1));
    });
    connect(page, &QWebEnginePage::renderProcessTerminated, this,
            [this](QWebEnginePage::RenderProcessTerminationStatus status, int exitCode) {
                qCWarning(lcCapture) << "the page's renderer ended:" << status << exitCode;
                cmdOk_->setEnabled(false);
                if (captureMode_ == kCapturing) {
                    Fail(QMessageBox::Warning,
                         QStringLiteral("The page stopped working before it sent its search "
                                        "form. Nothing was stored."));
                } else {
                    statusText_->setText(QStringLiteral("The page stopped working."));
                }
            });
}

}  // namespace kv
