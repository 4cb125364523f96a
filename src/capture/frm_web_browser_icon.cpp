// The capture browser's "Icon" frame: the window shows what its engine icon panel decides.
#include "capture/capture_page.h"
#include "capture/frm_web_browser.h"
#include "icons/engine_icon_panel.h"
#include "icons/web_icon_address.h"
#include "ui/widgets/default_engine_picture.h"

#include <QFileDialog>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QWebEngineScript>

namespace kv {

// The window hands itself to the panel as its view, and the Icon frame's three buttons call
// straight into the panel.
void frmWebBrowser::ConnectIconPanel() {
    EngineIconView& view = *this;
    iconPanel_ = std::make_unique<EngineIconPanel>(view, DefaultEnginePicture());
    imgIcon_->setObjectName(QStringLiteral("imgIcon"));
    // The picture is stretched to the label's size, whatever the icon's own size.
    imgIcon_->setScaledContents(true);
    connect(cmdWebIcon_, &QPushButton::clicked, iconPanel_.get(), &EngineIconPanel::TakeWebIcon);
    connect(cmdBrowse_, &QPushButton::clicked, iconPanel_.get(), &EngineIconPanel::SelectIconFile);
    connect(cmdClear_, &QPushButton::clicked, iconPanel_.get(), &EngineIconPanel::ClearIcon);
}

void frmWebBrowser::LookUpWebIcon() {
    // The address and page serial are taken before the script runs: by the time its answer arrives
    // the window may show another page, and the panel is told about the page that was asked.
    const QUrl pageUrl = page_->url();
    const int page = pageSerial_;
    QPointer<frmWebBrowser> self(this);
    // The capture script's world: the page's own scripts cannot change what it reads.
    page_->runJavaScript(IconLinksScript(), QWebEngineScript::ApplicationWorld,
                         [self, page, pageUrl](const QVariant& links) {
                             // An answer about a page the user has already left is dropped.
                             if (self && self->pageSerial_ == page)
                                 self->iconPanel_->PageLoadedWithLinks(pageUrl, links);
                         });
}

void frmWebBrowser::ShowIcon(const QImage& picture) {
    // A null picture empties the label rather than showing an empty pixmap.
    if (picture.isNull()) {
        imgIcon_->clear();
    } else {
        imgIcon_->setPixmap(QPixmap::fromImage(picture));
    }
}

void frmWebBrowser::SetWebIconEnabled(bool enabled) {
    cmdWebIcon_->setEnabled(enabled);
}

void frmWebBrowser::SetClearIconEnabled(bool enabled) {
    cmdClear_->setEnabled(enabled);
}

QString frmWebBrowser::ChooseFileToOpen(const QString& title, const QStringList& filters,
                                        const QString& selectedFilter) {
    // The dialog writes the filter the user picked back into this copy; the choice is not kept.
    // Filters are joined with ";;", the separator QFileDialog expects, and a cancelled dialog
    // returns an empty string.
    QString selected = selectedFilter;
    return QFileDialog::getOpenFileName(this, title, QString(), filters.join(QStringLiteral(";;")),
                                        &selected);
}

void frmWebBrowser::ShowCriticalMessage(const QString& title, const QString& text) {
    // This uses the same message box hook as the capture's failures.
    messageBox_(QMessageBox::Critical, title, text);
}

}  // namespace kv
