/*
 * Holds the capture browser's engine icon state and tells the view what to show. Icons are held as
 * blobs: iconBlob_ is the engine's chosen icon and webIconBlob_ is the current page's icon.
 * PageLoaded builds a list of candidate addresses and tries them one at a time through
 * downloader_. Each download error or undecodable picture moves on to the next address, and the
 * first readable picture becomes webIconBlob_. In add mode a found web icon is taken at once and a
 * failed lookup clears the icon; in edit mode only the buttons change it.
 */
#include "icons/engine_icon_panel.h"

#include "icons/engine_icon_view.h"
#include "icons/icon_log.h"
#include "icons/icon_pictures.h"
#include "icons/web_icon_address.h"
#include "store/icon_conversions.h"

#include <QFileInfo>

#include <utility>

namespace kv {
namespace {

// Status text shown when the lookup ends without an icon.
const QString kNoWebIcon = QStringLiteral("No web icon!");

}  // namespace

EngineIconPanel::EngineIconPanel(EngineIconView& view, QImage defaultPicture,
                                 IconDownloader::Limits limits, QObject* parent)
    : QObject(parent),
      view_(view),
      defaultPicture_(std::move(defaultPicture)),
      downloader_(limits) {
    // A download error is not final: it moves on to the next address, and only an empty list leads
    // to OnDownloadFailed.
    connect(&downloader_, &IconDownloader::DownloadComplete, this, &EngineIconPanel::OnDownloaded);
    connect(&downloader_, &IconDownloader::DownloadError, this,
            &EngineIconPanel::TryNextAddressOrFail);
}

void EngineIconPanel::Reset() {
    downloader_.Cancel();
    ForgetWebIcon();
    // The icon is cleared in either mode; StartEdit then sets the stored one.
    ClearIcon();
    view_.SetWebIconEnabled(false);
}

void EngineIconPanel::StartAdd() {
    // Reset first stops any download still running for the previous engine's page.
    Reset();
    addMode_ = true;
}

void EngineIconPanel::StartEdit(const QString& storedIcon) {
    Reset();
    addMode_ = false;
    SetIcon(storedIcon);
}

void EngineIconPanel::NavigationStarted() {
    downloader_.Cancel();
    ForgetWebIcon();
    // In edit mode the stored icon survives navigation. In add mode the previous page's icon is
    // dropped, so it is not saved for the new page.
    if (addMode_) ClearIcon();
    view_.SetWebIconEnabled(false);
}

void EngineIconPanel::PageLoaded(const QUrl& pageUrl, const QString& declaredIconHref,
                                 const QUrl& base) {
    // Any download of an earlier page is stopped before this page's address list replaces the old
    // one.
    downloader_.Cancel();
    ForgetWebIcon();
    addressesLeft_ = WebIconAddresses(pageUrl, declaredIconHref, base);
    // With no candidate the lookup fails at once, and WebIconLookupFinished(false) is emitted
    // within this call.
    if (addressesLeft_.isEmpty()) {
        qCInfo(lcIcons) << "No web icon to look for on" << pageUrl.toDisplayString();
        OnDownloadFailed();
        return;
    }
    view_.ShowStatus(QStringLiteral("Downloading web icon..."));
    TryNextAddress();
}

void EngineIconPanel::PageLoadedWithLinks(const QUrl& pageUrl,
                                          const QVariant& iconLinksScriptResult) {
    const PageIconLinks page = IconLinksFromScriptResult(iconLinksScriptResult);
    PageLoaded(pageUrl, DeclaredIconHref(page.links), page.base);
}

void EngineIconPanel::TryNextAddress() {
    // takeFirst removes the address before it is tried, so the list holds only untried addresses.
    // Callers call this only when the list is not empty.
    downloader_.Download(addressesLeft_.takeFirst());
}

void EngineIconPanel::TryNextAddressOrFail() {
    if (addressesLeft_.isEmpty()) {
        OnDownloadFailed();
    } else {
        TryNextAddress();
    }
}

void EngineIconPanel::OnDownloaded(const QByteArray& bytes, const QUrl& address) {
    // Bytes that download but do not decode count as an error, and the next address is tried.
    const QImage picture = WebIconPicture(bytes);
    if (picture.isNull()) {
        qCWarning(lcIcons) << "The web icon at" << address.toDisplayString()
                                  << "holds no readable picture";
        TryNextAddressOrFail();
        return;
    }
    // Remaining addresses are dropped: the first readable icon wins.
    addressesLeft_.clear();
    // The picture is stored as a blob on IconBackground(), the same conversion used for the
    // default picture at save time.
    webIconBlob_ = PictureToBlob(picture, IconBackground());
    view_.SetWebIconEnabled(true);
    view_.ShowStatus(QStringLiteral("Web icon downloaded."));
    if (addMode_) TakeWebIcon();
    emit WebIconLookupFinished(true);
}

void EngineIconPanel::OnDownloadFailed() {
    ForgetWebIcon();
    view_.SetWebIconEnabled(false);
    view_.ShowStatus(kNoWebIcon);
    if (addMode_) ClearIcon();
    emit WebIconLookupFinished(false);
}

void EngineIconPanel::ForgetWebIcon() {
    webIconBlob_.clear();
    addressesLeft_.clear();
}

void EngineIconPanel::TakeWebIcon() {
    // The button does nothing until a web icon has been downloaded.
    if (webIconBlob_.isEmpty()) return;
    SetIcon(webIconBlob_);
}

void EngineIconPanel::SelectIconFile() {
    const QString path = view_.ChooseFileToOpen(IconFileDialogTitle(), IconFileDialogFilters(),
                                                IconFileDialogSelectedFilter());
    if (path.isEmpty()) return;
    if (!QFileInfo::exists(path)) {
        qCWarning(lcIcons) << "The chosen icon file" << path << "does not exist";
        view_.ShowCriticalMessage(QStringLiteral("Korvalen - Error"),
                                  QStringLiteral("Unable to open image file!"));
        return;
    }
    // A file that gives no icon drops the icon chosen before: the user asked for another one.
    SetIcon(LoadIconFile(path));
    // An empty blob here means the existing file gave no picture; the engine is now without an
    // icon.
    if (iconBlob_.isEmpty()) {
        view_.ShowCriticalMessage(QStringLiteral("Korvalen -Error"),
                                  QStringLiteral("Unsupported image file format!"));
    }
}

void EngineIconPanel::ClearIcon() {
    SetIcon({});
}

void EngineIconPanel::SetIcon(const QString& blob) {
    iconBlob_ = blob;
    // An empty blob shows a null image, and Clear is enabled only while an icon is set.
    view_.ShowIcon(blob.isEmpty() ? QImage() : BlobToPicture(blob));
    view_.SetClearIconEnabled(!blob.isEmpty());
}

QString EngineIconPanel::IconBlobToSave() const {
    // The default picture is converted anew on each call when no icon was chosen.
    if (!iconBlob_.isEmpty()) return iconBlob_;
    return PictureToBlob(defaultPicture_, IconBackground());
}

}  // namespace kv
