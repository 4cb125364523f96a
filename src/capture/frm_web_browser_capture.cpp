// The capture: the window types a probe text into the chosen field and presses Enter in it as a
// person would, so the page's own handlers run; the navigation or address change that follows is
// stopped before anything leaves, and turned into an engine for the tray program to store.
#include "capture/capture_page.h"
#include "capture/capture_request_guard.h"
#include "capture/frm_web_browser.h"
#include "icons/engine_icon_panel.h"
#include "platform/capture_link/capture_log.h"
#include "search/capture_probe.h"
#include "search/keyword_encoding.h"
#include "search/search_template.h"
#include "store/property_bag.h"
#include "ui/widgets/info_tip.h"
#include "ui/widgets/link.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QJsonArray>
#include <QJsonDocument>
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

const QString kErrorTitle = QStringLiteral("Korvalen - Error");
const QString kCaptureError = QStringLiteral("This page doesn't support valid search engine.");

bool IsWebScheme(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return scheme == u"http" || scheme == u"https";
}

QString Encoded(const QUrl& url) {
    return QString::fromUtf8(url.toEncoded());
}

}  // namespace

void frmWebBrowser::SetCaptureTimes(int promptAfterMs, int limitMs) {
    promptAfterMs_ = promptAfterMs;
    captureLimitMs_ = limitMs;
}

void frmWebBrowser::ConnectCaptureTimer() {
    captureTimer_ = new QTimer(this);
    captureTimer_->setSingleShot(true);
    connect(captureTimer_, &QTimer::timeout, this, [this] {
        qCWarning(lcCapture) << "nothing started a search in time";
        Fail(QMessageBox::Warning,
             QStringLiteral("The page did not start a search within %1 seconds. Nothing was "
                            "stored.")
                 .arg(captureLimitMs_ / 1000));
    });
    promptTimer_ = new QTimer(this);
    promptTimer_->setSingleShot(true);
    connect(promptTimer_, &QTimer::timeout, this, &frmWebBrowser::AskForSearchButton);
}

void frmWebBrowser::Freeze(bool frozen) {
    // The page stays in view and takes the mouse: a site that searches only from its own
    // button needs the user's click on it. Cancel gives the capture up.
    for (QWidget* control : {static_cast<QWidget*>(fraName_), static_cast<QWidget*>(fraIcon_),
                             static_cast<QWidget*>(coolBar_), static_cast<QWidget*>(cmdOk_),
                             static_cast<QWidget*>(lnkReport_)})
        control->setVisible(!frozen);
    if (frozen)
        QApplication::setOverrideCursor(Qt::BusyCursor);
    else if (!prompted_)
        QApplication::restoreOverrideCursor();
}

void frmWebBrowser::Capture() {
    if (captureMode_ != kBrowsing || !cmdOk_->isEnabled()) return;
    captureMode_ = kCapturing;
    prompted_ = false;
    Freeze(true);
    probe_ = CaptureProbe::Random();
    requestGuard_->BlockEverything(probe_);
    mainNavigation_.reset();
    frameNavigation_.reset();
    pageUrlAtCapture_ = page_->url();
    begun_ = false;
    inFrame_ = false;
    finishing_ = false;
    page_->SetInterceptor([this](const QUrl& url, QWebEnginePage::NavigationType type,
                                 bool mainFrame) { Intercepted(url, type, mainFrame); });
    captureTimer_->start(captureLimitMs_);
    promptTimer_->start(promptAfterMs_);
    const QString call =
        QStringLiteral("window.kvCapture ? kvCapture.begin(%1) : null")
            .arg(QString::fromUtf8(
                     QJsonDocument(QJsonArray{probe_.Text()}).toJson(QJsonDocument::Compact))
                     .mid(1)
                     .chopped(1));
    QPointer<frmWebBrowser> self(this);
    page_->runJavaScript(call, QWebEngineScript::ApplicationWorld, [self](const QVariant& answer) {
        if (self) self->BeginAnswered(answer);
    });
}

void frmWebBrowser::BeginAnswered(const QVariant& answer) {
    const QVariantMap result = answer.toMap();
    if (captureMode_ != kCapturing || begun_) return;
    if (!result.value(QStringLiteral("ok")).toBool()) {
        const QString error = result.value(QStringLiteral("error")).toString();
        qCInfo(lcCapture) << "the chosen field cannot be searched from:" << error
                          << result.value(QStringLiteral("message")).toString();
        if (error == u"vbscript") {
            Fail(QMessageBox::Warning,
                 QStringLiteral("This page's search form runs a script in a language this "
                                "browser cannot run (VBScript). Nothing was stored."));
        } else {
            Fail(QMessageBox::Warning, kCaptureError);
        }
        return;
    }
    begun_ = true;
    inFrame_ = result.value(QStringLiteral("inFrame")).toBool();
    TryFinish();
}

void frmWebBrowser::Intercepted(const QUrl& url, QWebEnginePage::NavigationType type,
                                bool mainFrame) {
    if (captureMode_ != kCapturing || finishing_) return;
    // A script address is no request to the site; what its script does next is.
    if (url.scheme().compare(u"javascript", Qt::CaseInsensitive) == 0) return;
    std::optional<Navigation>& slot = mainFrame ? mainNavigation_ : frameNavigation_;
    if (!slot) slot = Navigation{url, type};
    TryFinish();
}

void frmWebBrowser::PageAddressChanged(const QUrl& url) {
    if (captureMode_ != kCapturing || finishing_ || mainNavigation_) return;
    if (url == pageUrlAtCapture_) return;
    // A page that draws its results itself only changes its address (history or fragment).
    mainNavigation_ = Navigation{url, QWebEnginePage::NavigationTypeOther};
    TryFinish();
}

std::optional<frmWebBrowser::Navigation> frmWebBrowser::SearchNavigation() const {
    // Only the frame that holds the chosen field may search: other frames' navigations (an
    // advertisement's, a script's hidden frame) are stopped and never count. A field in a frame
    // may also send the whole page to its results.
    if (inFrame_ && frameNavigation_) return frameNavigation_;
    return mainNavigation_;
}

void frmWebBrowser::TryFinish() {
    if (!begun_ || finishing_) return;
    const std::optional<Navigation> navigation = SearchNavigation();
    if (!navigation) return;
    if (navigation->url.scheme().compare(u"vbscript", Qt::CaseInsensitive) == 0) {
        Fail(QMessageBox::Warning,
             QStringLiteral("This page's search form runs a script in a language this browser "
                            "cannot run (VBScript). Nothing was stored."));
        return;
    }
    if (!IsWebScheme(navigation->url)) {
        qCInfo(lcCapture) << "the page's search went to a non-web address:" << navigation->url;
        Fail(QMessageBox::Warning,
             QStringLiteral("The page's search goes to an address that is not a web address "
                            "(http or https): %1\n\nNothing was stored.")
                 .arg(Encoded(navigation->url).left(200)));
        return;
    }
    finishing_ = true;
    promptTimer_->stop();
    page_->triggerAction(QWebEnginePage::Stop);
    QPointer<frmWebBrowser> self(this);
    page_->runJavaScript(QStringLiteral("kvCapture.finish()"), QWebEngineScript::ApplicationWorld,
                         [self](const QVariant& answer) {
                             if (self) self->FinishAnswered(answer);
                         });
}

void frmWebBrowser::AskForSearchButton() {
    if (captureMode_ != kCapturing || finishing_ || !begun_) return;
    prompted_ = true;
    QApplication::restoreOverrideCursor();
    const QString text = QStringLiteral(
        "Enter did not start this site's search. Click the site's own search "
        "button now: Korvalen learns the search from it, and the site receives "
        "nothing.");
    // The status bar has room for a line only; the balloon says the whole.
    statusText_->setText(QStringLiteral("Click the site's own search button now."));
    quickHelp_->ShowOver(webBrowser_, QStringLiteral("Search button"), text, 0);
}

bool frmWebBrowser::FillGetEngine(const QVariantMap& result, const Navigation& navigation,
                                  capture::Message& save, cData& bag) {
    const QString pageCharset = result.value(QStringLiteral("charset")).toString();
    // The script emptied the password fields while the form was sent: the address holds none
    // of what the user typed into them.
    const QString address = Encoded(navigation.url);
    QString why;
    const std::optional<LearnedAddress> learned =
        LearnSearchAddress(address, probe_, pageCharset, &why);
    if (!learned) {
        qCInfo(lcCapture) << "the page's search address does not hold the typed text:" << why;
        Fail(QMessageBox::Warning,
             QStringLiteral("The page went to an address that does not hold the words typed "
                            "into its field, so its search cannot be learned: %1\n\nNothing "
                            "was stored.")
                 .arg(address.left(200)));
        return false;
    }
    save.post = false;
    save.data1 = learned->searchTemplate;
    bag.SetData(QLatin1String(kCharsetKey), learned->charset);
    bag.SetData(QLatin1String(kKeywordEncodingKey), learned->encoding);
    return true;
}

bool frmWebBrowser::FillPostEngine(const QVariantMap& result, const Navigation& navigation,
                                   capture::Message& save, cData& bag) {
    const QString charset = result.value(QStringLiteral("charset")).toString();
    const QString typed = probe_.Text();
    FormEntries entries;
    bool holdsTyped = false;
    for (const QVariant& entry : result.value(QStringLiteral("entries")).toList()) {
        const QVariantList pair = entry.toList();
        if (pair.size() != 2) continue;
        QString value = pair.at(1).toString();
        if (value.contains(typed)) {
            holdsTyped = true;
            value.replace(typed, QLatin1String(kCaptureMarker));
        }
        entries.append({pair.at(0).toString(), value});
    }
    if (!holdsTyped) {
        Fail(QMessageBox::Warning,
             QStringLiteral("The page's form does not send the words typed into its field, so "
                            "its search cannot be learned. Nothing was stored."));
        return false;
    }
    save.post = true;
    save.data1 = PostTemplate({.title = result.value(QStringLiteral("title")).toString(),
                               .name = result.value(QStringLiteral("formName")).toString(),
                               .action = Encoded(navigation.url),
                               .method = QStringLiteral("post"),
                               .enctype = result.value(QStringLiteral("enctype")).toString(),
                               .charset = charset},
                              FormUrlEncode(entries, charset));
    bag.SetData(QLatin1String(kCharsetKey), charset);
    return true;
}

void frmWebBrowser::FinishAnswered(const QVariant& answer) {
    const QVariantMap result = answer.toMap();
    if (captureMode_ != kCapturing || !finishing_ || awaitingStore_) return;
    const std::optional<Navigation> navigation = SearchNavigation();
    if (result.contains(QStringLiteral("error")) || result.isEmpty() || !navigation) {
        Fail(QMessageBox::Warning, kCaptureError);
        return;
    }
    // Only a form the browser sent itself, as a POST, posts: a page whose script took over
    // searches by address.
    const bool post = navigation->type == QWebEnginePage::NavigationTypeFormSubmitted &&
                      result.value(QStringLiteral("method")).toString() == u"post" &&
                      result.value(QStringLiteral("entries")).typeId() == QMetaType::QVariantList;

    cData bag;
    for (const QVariant& record : result.value(QStringLiteral("records")).toList()) {
        const QVariantList parts = record.toList();
        if (parts.size() != 4) continue;
        AddFieldRecord(bag, parts.at(0).toString(), parts.at(1).toString(), parts.at(2).toString(),
                       parts.at(3).toString());
    }
    bag.SetData(QStringLiteral("FormName"), result.value(QStringLiteral("formName")).toString());
    bag.SetData(QStringLiteral("InputName"), result.value(QStringLiteral("inputName")).toString());
    // The page as it was opened: a single-page site's address has changed to its results.
    bag.SetData(QStringLiteral("URL"), Encoded(pageUrlAtCapture_));
    bag.SetData(
        QLatin1String(kFieldPathKey),
        QString::fromUtf8(QJsonDocument(QJsonArray::fromVariantList(
                                            result.value(QStringLiteral("fieldPath")).toList()))
                              .toJson(QJsonDocument::Compact)));

    capture::Message save{.type = capture::MessageType::Save, .id = addMode_ ? 0 : engineId_};
    save.name = txtName_->text();
    if (!(post ? FillPostEngine(result, *navigation, save, bag)
               : FillGetEngine(result, *navigation, save, bag)))
        return;
    save.data2 = EncodeFormData(bag);
    save.icon = iconPanel_->IconBlobToSave();
    // The page has started its search: the time limit was for that. How the store fares,
    // Stored() tells, so no "nothing was stored" can come for a search that is then stored.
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
    // The page may hold timers and unload handlers that read the field while the probe was in
    // it: it is ended before the window is told or closed.
    EndCapture();
    ReplacePage();
    emit CaptureFinished(true);
    close();
}

void frmWebBrowser::Fail(QMessageBox::Icon icon, const QString& text, AfterFailure after) {
    awaitingStore_ = false;
    // The page saw the probe: it is ended, whatever its timers read. The user may try again on
    // the page opened anew.
    const bool capturing = captureMode_ == kCapturing;
    EndCapture();
    if (capturing) {
        ReplacePage();
        if (after == AfterFailure::ReopenPage) ReopenCapturedPage();
    }
    messageBox_(icon, kErrorTitle, text);
    emit CaptureFinished(false);
}

void frmWebBrowser::EndCapture() {
    if (captureMode_ != kCapturing) return;
    captureTimer_->stop();
    promptTimer_->stop();
    page_->SetInterceptor({});
    // The page the probe was typed into is replaced next, and its guard, with the engine's
    // proxy, refuses everything until then: ReplacePage gives the new page a guard that checks
    // what it sends for the probe's words, and opens the proxy again.
    captureMode_ = kBrowsing;
    begun_ = false;
    finishing_ = false;
    mainNavigation_.reset();
    frameNavigation_.reset();
    if (prompted_) {
        quickHelp_->HideTip();
        statusText_->clear();
    }
    Freeze(false);
    prompted_ = false;
}

}  // namespace kv
