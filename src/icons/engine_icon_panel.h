#pragma once

#include "icons/icon_downloader.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariant>

namespace kv {

class EngineIconView;

// The engine icon of the capture browser: the icon chosen for the engine being added or
// edited, the web icon of the current page, and the three buttons "&Web icon",
// "&Select icon..." and "&Clear icon". The window forwards its events here and shows what
// this tells its EngineIconView.
//
// The window calls StartAdd or StartEdit before it shows a page, NavigationStarted when its
// top frame starts loading a new page, PageLoadedWithLinks when a page has finished loading
// (with the result of running IconLinksScript() in it), Reset when it closes, and the three
// button handlers; it saves the engine with IconBlobToSave().
//
// While adding, the page's web icon is taken as soon as it arrives and a page without one
// leaves the engine without an icon; while editing, the engine's icon changes only through
// the three buttons.
class EngineIconPanel : public QObject {
    Q_OBJECT
public:
    // `defaultPicture` is what an engine saved without an icon of its own gets.
    EngineIconPanel(EngineIconView& view, QImage defaultPicture, IconDownloader::Limits limits = {},
                    QObject* parent = nullptr);

    // Forgets the engine's icon and the page's web icon and stops a download: the window is
    // closed or about to add or edit another engine.
    void Reset();
    void StartAdd();
    // `storedIcon` is the engine's icon blob as stored (empty when it has none).
    void StartEdit(const QString& storedIcon);

    // The window starts loading a new page (not "about:blank") in its top frame.
    void NavigationStarted();
    // The page at `pageUrl` has finished loading. `declaredIconHref` is the href of its icon
    // link as written (DeclaredIconHref), empty when it has none; relative hrefs are read
    // against `base`, the document's base address (the page's address when empty). An empty
    // `pageUrl` means the page has no document.
    void PageLoaded(const QUrl& pageUrl, const QString& declaredIconHref, const QUrl& base = {});
    // The same, given what IconLinksScript() gave when run in the page's document.
    void PageLoadedWithLinks(const QUrl& pageUrl, const QVariant& iconLinksScriptResult);

    // The three buttons.
    void TakeWebIcon();
    void SelectIconFile();
    void ClearIcon();

    // The icon blob chosen for the engine; empty when none is.
    QString IconBlob() const { return iconBlob_; }
    // The icon blob of the current page's web icon; empty until one has been downloaded.
    QString WebIconBlob() const { return webIconBlob_; }
    // What the engine is saved with: the chosen icon, else the default picture.
    QString IconBlobToSave() const;

signals:
    // The web icon lookup of the last loaded page has ended, with an icon or without one.
    void WebIconLookupFinished(bool found);

private:
    void TryNextAddress();
    // The last address tried gave no icon.
    void TryNextAddressOrFail();
    void OnDownloaded(const QByteArray& bytes, const QUrl& address);
    void OnDownloadFailed();
    void ForgetWebIcon();
    void SetIcon(const QString& blob);

    EngineIconView& view_;
    QImage defaultPicture_;
    IconDownloader downloader_;
    bool addMode_ = true;
    QString iconBlob_;
    QString webIconBlob_;
    QList<QUrl> addressesLeft_;
};

}  // namespace kv
