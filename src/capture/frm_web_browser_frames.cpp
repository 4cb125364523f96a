// Fields in frames from another site. The capture script reaches the frames of the page's own
// origin only, and nothing may talk to a frame of another one (its page could answer for it): a
// click there opens the frame's page as the page itself, where its fields can be chosen.
#include "capture/capture_page.h"
#include "capture/frm_web_browser.h"
#include "platform/capture_link/capture_log.h"

#include <QLabel>
#include <QPointer>
#include <QWebEngineScript>

namespace kv {

namespace {

bool IsWebAddress(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() && (scheme == u"http" || scheme == u"https");
}

}  // namespace

void frmWebBrowser::ForeignFrameHovered(const QString& address) {
    const QUrl frame(address);
    if (captureMode_ != kBrowsing || !IsWebAddress(frame)) return;
    statusText_->setText(QStringLiteral("This frame comes from %1: click in it to open its page "
                                        "and choose a field there.")
                             .arg(frame.host()));
}

void frmWebBrowser::OpenFrameAt(QPoint at) {
    if (captureMode_ != kBrowsing) return;
    // The page's coordinates are the view's over its zoom.
    const qreal zoom = page_->zoomFactor() > 0 ? page_->zoomFactor() : 1.0;
    const QString call = QStringLiteral("window.kvCapture ? kvCapture.frameAt(%1, %2) : ''")
                             .arg(at.x() / zoom)
                             .arg(at.y() / zoom);
    QPointer<frmWebBrowser> self(this);
    const int page = pageSerial_;
    page_->runJavaScript(
        call, QWebEngineScript::ApplicationWorld, [self, page](const QVariant& answer) {
            if (self && self->captureMode_ == kBrowsing && self->pageSerial_ == page)
                self->OpenFramePage(QUrl(answer.toString()));
        });
}

void frmWebBrowser::OpenFramePage(const QUrl& frame) {
    if (!IsWebAddress(frame)) return;
    qCInfo(lcCapture) << "opening the page of a frame from another site:" << frame;
    const QString notice = QStringLiteral(
                               "The field clicked is in a frame from %1: that frame's "
                               "page is open now. Choose the field again here.")
                               .arg(frame.host());
    Navigate(frame);
    statusText_->setText(notice);
    // Leaving the old page empties the status bar: the notice comes back with the frame's page.
    connect(
        page_, &QWebEnginePage::loadFinished, this,
        [this, frame, notice] {
            if (page_->url().host() == frame.host()) statusText_->setText(notice);
        },
        Qt::SingleShotConnection);
}

}  // namespace kv
