// The capture browser's "Add this site's search" button: a page that announces an OpenSearch
// description gives its engine in one click, stored through the tray program as a capture is.
#include "capture/capture_page.h"
#include "capture/frm_web_browser.h"
#include "exchange/site_search_offer.h"
#include "icons/engine_icon_panel.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QWebEngineScript>

namespace kv {

void frmWebBrowser::BuildSiteSearchButton(QHBoxLayout* nameRow) {
    cmdAddSiteSearch_ = new QPushButton(QStringLiteral("Add this site's search"), fraName_);
    cmdAddSiteSearch_->setObjectName(QStringLiteral("cmdAddSiteSearch"));
    cmdAddSiteSearch_->hide();
    nameRow->addWidget(cmdAddSiteSearch_);
    siteSearch_ = new SiteSearchOffer(SiteSearchOffer::DescriptionLimits(), this);
    connect(siteSearch_, &SiteSearchOffer::OfferChanged, this, [this](bool available) {
        cmdAddSiteSearch_->setVisible(available);
        cmdAddSiteSearch_->setEnabled(available);
    });
    connect(siteSearch_, &SiteSearchOffer::Ready, this, &frmWebBrowser::StoreSiteSearch);
    connect(siteSearch_, &SiteSearchOffer::Failed, this, [this](const QString& reason) {
        cmdAddSiteSearch_->setEnabled(siteSearch_->HasOffer());
        messageBox_(QMessageBox::Critical, QStringLiteral("Korvalen - Error"), reason);
    });
    connect(cmdAddSiteSearch_, &QPushButton::clicked, this, &frmWebBrowser::AddSiteSearch);
    // The tray program refused the engine: the user may try again.
    connect(this, &frmWebBrowser::CaptureFinished, this, [this](bool stored) {
        if (!stored) cmdAddSiteSearch_->setEnabled(siteSearch_->HasOffer());
    });
}

void frmWebBrowser::LookUpSiteSearch() {
    siteSearch_->PageLeft();
    // Editing keeps to the engine being edited; a site's search is a new engine.
    if (!addMode_ || captureMode_ != kBrowsing ||
        page_->url() == QUrl(QStringLiteral("about:blank")))
        return;
    const int page = pageSerial_;
    QPointer<frmWebBrowser> self(this);
    page_->runJavaScript(SiteSearchOffer::DescriptionLinksScript(),
                         QWebEngineScript::ApplicationWorld, [self, page](const QVariant& links) {
                             // An answer about a page the user has already left is dropped.
                             if (self && self->pageSerial_ == page)
                                 self->siteSearch_->PageLoaded(links);
                         });
}

void frmWebBrowser::AddSiteSearch() {
    if (!siteSearch_->HasOffer() || awaitingStore_) return;
    cmdAddSiteSearch_->setEnabled(false);
    siteSearch_->Take(iconPanel_->IconBlobToSave());
}

void frmWebBrowser::StoreSiteSearch(const EngineFields& engine) {
    capture::Message save{.type = capture::MessageType::Save, .id = 0};
    save.name = engine.name;
    save.data1 = engine.data1;
    save.data2 = engine.data2;
    save.post = engine.postMethod;
    save.icon = engine.icon;
    awaitingStore_ = true;
    if (!storer_ || !storer_(save)) {
        awaitingStore_ = false;
        cmdAddSiteSearch_->setEnabled(siteSearch_->HasOffer());
        messageBox_(QMessageBox::Critical, QStringLiteral("Korvalen - Error"),
                    QStringLiteral("The search could not be stored: the Korvalen tray program "
                                   "cannot be reached."));
    }
}

}  // namespace kv
