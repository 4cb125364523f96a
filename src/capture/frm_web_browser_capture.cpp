// The capture: the page submits its form once with a marker in the chosen field, the window
// stops the request before it leaves and turns it into an engine for the tray program to store.
#include "capture/capture_page.h"
#include "capture/frm_web_browser.h"
#include "icons/engine_icon_panel.h"
#include "platform/capture_link/capture_log.h"
#include "search/search_template.h"
#include "store/property_bag.h"
#include "ui/widgets/link.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QToolBar>
#include <QWebEngineScript>
#include <QWebEngineView>

namespace kv {
namespace {

// A page that has not sent its search form by then is given up.
constexpr int kCaptureTimeoutMs = 10000;

const QString kErrorTitle = QStringLiteral("Korvalen - Error");
const QString kCaptureError = QStringLiteral("This page doesn't support valid search engine.");

// The frame that holds the chosen field answers later, through the channel.
bool IsPending(const QVariantMap& answer) {
    return answer.value(QStringLiteral("pending")).toBool();
}

bool IsScriptAddress(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return scheme == u"javascript" || scheme == u"vbscript";
}

}  // namespace

void frmWebBrowser::ConnectCaptureTimer() {
    captureTimer_ = new QTimer(this);
    captureTimer_->setSingleShot(true);
    connect(captureTimer_, &QTimer::timeout, this, [this] {
        qCWarning(lcCapture) << "the capture did not finish in time";
        Fail(QMessageBox::Warning,
             QStringLiteral("The page did not send its search form within 10 seconds. "
                            "Nothing was stored."));
    });
}

void frmWebBrowser::Freeze(bool frozen) {
    for (QWidget* control : {static_cast<QWidget*>(webBrowser_), static_cast<QWidget*>(txtName_),
                             static_cast<QWidget*>(cmdWebIcon_), static_cast<QWidget*>(cmdBrowse_),
                             static_cast<QWidget*>(cmdClear_), static_cast<QWidget*>(imgIcon_),
                             static_cast<QWidget*>(cmbURL_), static_cast<QWidget*>(cmdGo_),
                             static_cast<QWidget*>(cmdOk_), static_cast<QWidget*>(cmdCancel_),
                             static_cast<QWidget*>(lnkReport_), static_cast<QWidget*>(toolbar_)})
        control->setVisible(!frozen);
    setEnabled(!frozen);
    if (frozen)
        QApplication::setOverrideCursor(Qt::BusyCursor);
    else
        QApplication::restoreOverrideCursor();
}

void frmWebBrowser::Capture() {
    if (captureMode_ != kBrowsing || !cmdOk_->isEnabled()) return;
    Freeze(true);
    captureMode_ = kCapturing;
    interceptedUrl_.reset();
    begun_ = false;
    finishing_ = false;
    page_->SetInterceptor([this](const QUrl& url) { Intercepted(url); });
    captureTimer_->start(kCaptureTimeoutMs);
    const QString call = QStringLiteral("window.kvCapture ? kvCapture.begin('%1') : null")
                             .arg(QLatin1String(kCaptureMarker));
    QPointer<frmWebBrowser> self(this);
    page_->runJavaScript(call, QWebEngineScript::ApplicationWorld, [self](const QVariant& answer) {
        if (self) self->BeginAnswered(answer);
    });
}

void frmWebBrowser::BeginAnswered(const QVariant& answer) {
    const QVariantMap result = answer.toMap();
    if (captureMode_ != kCapturing || begun_ || IsPending(result)) return;
    if (!result.value(QStringLiteral("ok")).toBool()) {
        qCInfo(lcCapture) << "the chosen field's form cannot be sent:"
                          << result.value(QStringLiteral("error")).toString()
                          << result.value(QStringLiteral("message")).toString();
        Fail(QMessageBox::Warning, kCaptureError);
        return;
    }
    begun_ = true;
    TryFinish();
}

void frmWebBrowser::Intercepted(const QUrl& url) {
    if (captureMode_ != kCapturing || finishing_) return;
    // A script address is no request to the site; what its script sends is.
    if (IsScriptAddress(url)) return;
    interceptedUrl_ = url;
    TryFinish();
}

void frmWebBrowser::TryFinish() {
    if (!begun_ || !interceptedUrl_ || finishing_) return;
    finishing_ = true;
    page_->triggerAction(QWebEnginePage::Stop);
    QPointer<frmWebBrowser> self(this);
    page_->runJavaScript(QStringLiteral("kvCapture.finish()"), QWebEngineScript::ApplicationWorld,
                         [self](const QVariant& answer) {
                             if (self) self->FinishAnswered(answer);
                         });
}

void frmWebBrowser::FinishAnswered(const QVariant& answer) {
    const QVariantMap result = answer.toMap();
    if (captureMode_ != kCapturing || !finishing_ || awaitingStore_ || IsPending(result)) return;
    if (result.contains(QStringLiteral("error")) || result.isEmpty()) {
        Fail(QMessageBox::Warning, kCaptureError);
        return;
    }
    const QString charset = result.value(QStringLiteral("charset")).toString();
    FormEntries entries;
    for (const QVariant& entry : result.value(QStringLiteral("entries")).toList()) {
        const QVariantList pair = entry.toList();
        if (pair.size() == 2) entries.append({pair.at(0).toString(), pair.at(1).toString()});
    }
    const bool post = result.value(QStringLiteral("method")).toString() == u"post";
    const QByteArray body = post ? FormUrlEncode(entries, charset) : QByteArray();

    cData bag;
    for (const QVariant& record : result.value(QStringLiteral("records")).toList()) {
        const QVariantList parts = record.toList();
        if (parts.size() != 4) continue;
        AddFieldRecord(bag, parts.at(0).toString(), parts.at(1).toString(), parts.at(2).toString(),
                       parts.at(3).toString());
    }
    bag.SetData(QStringLiteral("FormName"), result.value(QStringLiteral("formName")).toString());
    bag.SetData(QStringLiteral("InputName"), result.value(QStringLiteral("inputName")).toString());
    bag.SetData(QStringLiteral("URL"), result.value(QStringLiteral("url")).toString());
    bag.SetData(QLatin1String(kCharsetKey), charset);

    const QString submitted = QString::fromUtf8(interceptedUrl_->toEncoded());
    capture::Message save{.type = capture::MessageType::Save, .id = addMode_ ? 0 : engineId_};
    save.name = txtName_->text();
    save.post = !body.isEmpty();
    save.data1 = save.post
                     ? PostTemplate({.title = result.value(QStringLiteral("title")).toString(),
                                     .name = result.value(QStringLiteral("formName")).toString(),
                                     .action = submitted,
                                     .method = QStringLiteral("post"),
                                     .enctype = result.value(QStringLiteral("enctype")).toString(),
                                     .charset = charset},
                                    body)
                     : GetTemplate(submitted);
    save.data2 = EncodeFormData(bag);
    save.icon = iconPanel_->IconBlobToSave();
    // The page has sent its form: the time limit was for that. How the store fares, Stored()
    // tells, so no "nothing was stored" can come for a search that is then stored.
    captureTimer_->stop();
    awaitingStore_ = true;
    if (!storer_ || !storer_(save)) {
        awaitingStore_ = false;
        Fail(QMessageBox::Critical, QStringLiteral("The search could not be stored: the "
                                                   "Korvalen tray program cannot be reached."));
    }
}

void frmWebBrowser::Stored(bool ok, const QString& error) {
    if (!awaitingStore_) {
        // The window moved on to another search before the tray program answered.
        if (!ok) qCWarning(lcCapture) << "a search given up before it was stored failed:" << error;
        return;
    }
    awaitingStore_ = false;
    if (!ok) {
        Fail(QMessageBox::Critical, QStringLiteral("The search could not be stored: ") + error);
        return;
    }
    EndCapture();
    emit CaptureFinished(true);
    close();
}

void frmWebBrowser::Fail(QMessageBox::Icon icon, const QString& text) {
    awaitingStore_ = false;
    EndCapture();
    // The field stays chosen on the same page: the user may try again, unless the page has
    // moved on by the time the answer comes.
    QPointer<frmWebBrowser> self(this);
    const int page = pageSerial_;
    page_->runJavaScript(
        QStringLiteral("window.kvCapture ? kvCapture.hasChosen() : false"),
        QWebEngineScript::ApplicationWorld, [self, page](const QVariant& chosen) {
            if (self && self->captureMode_ == kBrowsing && self->pageSerial_ == page)
                self->cmdOk_->setEnabled(chosen.toBool());
        });
    messageBox_(icon, kErrorTitle, text);
    emit CaptureFinished(false);
}

void frmWebBrowser::EndCapture() {
    if (captureMode_ != kCapturing) return;
    captureTimer_->stop();
    page_->SetInterceptor({});
    captureMode_ = kBrowsing;
    begun_ = false;
    finishing_ = false;
    interceptedUrl_.reset();
    Freeze(false);
}

}  // namespace kv
