#pragma once

#include "icons/engine_icon_view.h"
#include "platform/capture_link/capture_protocol.h"
#include "search/capture_probe.h"

#include <QList>
#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWebEnginePage>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QAction;
class QComboBox;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QStatusBar;
class QTimer;
class QToolBar;
class QWebChannel;
class QWebEngineProfile;
class QWebEngineView;

namespace kv {

class CaptureBridge;
class CapturePage;
class CaptureRequestGuard;
class cData;
class EngineIconPanel;
class InfoTip;
class Link;
class PageMemoryWatch;
class SiteSearchOffer;
struct EngineFields;

// The capture browser: the user opens a site, clicks its search field and presses OK; the
// window types a probe text into that field and presses Enter in it, stops the navigation or
// notes the address change that follows before anything leaves, and turns it into an engine
// that the tray program stores.
class frmWebBrowser : public QWidget, private EngineIconView {
    Q_OBJECT
public:
    enum CaptureModes { kBrowsing = 0, kCapturing = 1 };
    using MessageBoxSink =
        std::function<void(QMessageBox::Icon icon, const QString& title, const QString& text)>;
    // Hands a captured engine to the store; the answer comes back through Stored().
    using Storer = std::function<bool(const capture::Message& save)>;

    explicit frmWebBrowser(QWidget* parent = nullptr);
    ~frmWebBrowser() override;

    void AddEngine();
    // Opens the page the engine was captured on and puts its recorded form state back.
    void EditEngine(int id, const QString& name, const QString& data2, const QString& icon);
    void ClearMe();
    // Text for the status bar, from the tray program and the engine icon.
    void ShowStatus(const QString& text) override;
    // The store's answer to the engine handed to the Storer.
    void Stored(bool ok, const QString& error);

    void SetStorer(Storer storer) { storer_ = std::move(storer); }
    void SetReporter(std::function<void(const QString& address)> reporter) {
        reporter_ = std::move(reporter);
    }
    void SetMessageBox(MessageBoxSink sink) { messageBox_ = std::move(sink); }
    // Shows the help for this window: the tray program's tutorial, at its capture page.
    void SetHelper(std::function<void()> helper) { helper_ = std::move(helper); }
    // The window closes for good (the process is ending) instead of hiding.
    void SetExiting(bool exiting) { exiting_ = exiting; }
    // How long after OK the user is asked to click the site's search button, and how long a
    // capture may take in all.
    void SetCaptureTimes(int promptAfterMs, int limitMs);

    int CaptureMode() const { return captureMode_; }
    bool AddMode() const { return addMode_; }
    int EngineID() const { return engineId_; }
    QWebEngineView* WebBrowser() const { return webBrowser_; }
    CapturePage* Page() const { return page_; }
    // The text typed by the last capture.
    const CaptureProbe& Probe() const { return probe_; }
    QLineEdit* txtName() const { return txtName_; }
    QLabel* imgIcon() const { return imgIcon_; }
    QPushButton* cmdWebIcon() const { return cmdWebIcon_; }
    QPushButton* cmdAddSiteSearch() const { return cmdAddSiteSearch_; }
    QPushButton* cmdClear() const { return cmdClear_; }
    QComboBox* cmbURL() const { return cmbURL_; }
    QPushButton* cmdOk() const { return cmdOk_; }
    QPushButton* cmdCancel() const { return cmdCancel_; }
    QStatusBar* StatusBar() const { return statusBar_; }
    Link* lnkReport() const { return lnkReport_; }
    InfoTip* QuickHelp() const { return quickHelp_; }

    // The page the home and search buttons open, from the per-user config, or the built-in
    // start page.
    static QUrl HomePage();
    static QUrl SearchPage();
    // An address as a user means it: "example.com" is https://example.com.
    static QUrl AddressFromText(const QString& text);

signals:
    // The window was cleared and hidden (Cancel, the close box, or a stored engine).
    void Closed();
    void CaptureFinished(bool stored);

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    void BuildStatusAndButtons();
    // Makes the page the view shows, in `profile`, with the capture's scripts, channel and a
    // request guard of its own.
    void SetUpPage(QWebEngineProfile* profile);
    // Ends the page the view shows (its processes end at once, no handler of its runs, its
    // dialogs close) and puts a new blank page in its place. With kFreshProfile (the window is
    // closed or reused) the new page gets a new profile, kept in memory only, and nothing a site
    // stored in the old one reaches the next opening; after a capture the profile may stay.
    enum class NextProfile { kSameProfile, kFreshProfile };
    void ReplacePage(NextProfile next = NextProfile::kSameProfile);
    // The page ended by ReplacePage is kept, refusing every request, until its processes are
    // gone, what they sent has been refused, and no dialog of its is on the stack; then it is
    // deleted (when overdue, whatever the rest), and after it a profile no page uses any more.
    void RetirePage(CapturePage* page);
    void DeleteRetiredPage(const QPointer<CapturePage>& page, bool overdue);
    void DeleteProfileIfUnused(QWebEngineProfile* profile);
    // Opens the page the capture began on again, as a new document, keeping the name given.
    void ReopenCapturedPage();
    void ShowWindow();
    void LayoutControls();
    void Navigate(const QUrl& address);
    void GoToTypedAddress();
    void Refresh();
    void Help();
    void LoadStarted();
    void LoadFinished(bool ok);
    void UrlChanged(const QUrl& url);
    void SetCaption(bool loading);
    // The address list and the window's place and size, kept in the per-user config between
    // the processes that show this window.
    void RestoreWindowState();
    void SaveWindowState() const;
    void RestoreFormState();
    // Shows the Quick Help balloon over the page, once for the user.
    void ShowQuickHelp();

    // The engine icon: the "Icon" frame's buttons and the page's web icon.
    void ConnectIconPanel();
    // Looks for the web icon of the page that has just loaded.
    void LookUpWebIcon();
    void ShowIcon(const QImage& picture) override;
    void SetWebIconEnabled(bool enabled) override;
    void SetClearIconEnabled(bool enabled) override;
    QString ChooseFileToOpen(const QString& title, const QStringList& filters,
                             const QString& selectedFilter) override;
    void ShowCriticalMessage(const QString& title, const QString& text) override;

    // "Add this site's search": offered while adding, when the page announces an OpenSearch
    // description; stores its engine as a capture would.
    void BuildSiteSearchButton(QHBoxLayout* nameRow);
    void LookUpSiteSearch();
    void AddSiteSearch();
    void StoreSiteSearch(const EngineFields& engine);

    // The capture, in its steps.
    struct Navigation {
        QUrl url;
        QWebEnginePage::NavigationType type;
    };
    void ConnectCaptureTimer();
    void Capture();
    void BeginAnswered(const QVariant& answer);
    void Intercepted(const QUrl& url, QWebEnginePage::NavigationType type, bool mainFrame);
    void PageAddressChanged(const QUrl& url);
    std::optional<Navigation> SearchNavigation() const;
    void TryFinish();
    void AskForSearchButton();
    void FinishAnswered(const QVariant& answer);
    [[nodiscard]] bool FillGetEngine(const QVariantMap& result, const Navigation& navigation,
                                     capture::Message& save, cData& bag);
    [[nodiscard]] bool FillPostEngine(const QVariantMap& result, const Navigation& navigation,
                                      capture::Message& save, cData& bag);
    // What the window shows after a failed capture: the page it began on, opened anew, or a
    // blank page for a page that was stopped or stopped working.
    enum class AfterFailure { ReopenPage, ShowBlank };
    void Fail(QMessageBox::Icon icon, const QString& text,
              AfterFailure after = AfterFailure::ReopenPage);
    void Freeze(bool frozen);
    void EndCapture();

    // A click in a frame from another site opens that frame's page.
    void ForeignFrameHovered(const QString& address);
    void OpenFrameAt(QPoint at);
    void OpenFramePage(const QUrl& frame);

    // The address list keeps the addresses last visited, the newest at its end.
    static constexpr int kHistoryLength = 25;

    QGroupBox* fraName_ = nullptr;
    QLineEdit* txtName_ = nullptr;
    QGroupBox* fraIcon_ = nullptr;
    QLabel* imgIcon_ = nullptr;
    QPushButton* cmdWebIcon_ = nullptr;
    QPushButton* cmdBrowse_ = nullptr;
    QPushButton* cmdClear_ = nullptr;
    QGroupBox* fraWebBrowser_ = nullptr;
    QWidget* coolBar_ = nullptr;
    QToolBar* toolbar_ = nullptr;
    QWidget* pctURL_ = nullptr;
    QComboBox* cmbURL_ = nullptr;
    QPushButton* cmdGo_ = nullptr;
    QWebEngineView* webBrowser_ = nullptr;
    CapturePage* page_ = nullptr;
    QWebChannel* channel_ = nullptr;
    CaptureBridge* bridge_ = nullptr;
    QStatusBar* statusBar_ = nullptr;
    QLabel* statusText_ = nullptr;
    QProgressBar* pgbStatus_ = nullptr;
    Link* lnkReport_ = nullptr;
    QPushButton* cmdOk_ = nullptr;
    QPushButton* cmdCancel_ = nullptr;
    QTimer* captureTimer_ = nullptr;
    QTimer* promptTimer_ = nullptr;
    CaptureRequestGuard* requestGuard_ = nullptr;
    PageMemoryWatch* watch_ = nullptr;
    // The profile of the page shown, and the window's earlier profiles not yet deleted: until
    // they are, the engine's proxy stays closed, and a page asked for waits in pendingAddress_.
    QWebEngineProfile* profile_ = nullptr;
    QList<QWebEngineProfile*> oldProfiles_;
    QUrl pendingAddress_;
    // The page that waited has been asked for, and has not begun loading yet.
    bool deferredLoadStarting_ = false;
    // Pages ended and replaced, not yet deleted.
    QList<CapturePage*> retiredPages_;
    // The page has been sent to an address other than the blank page.
    bool pageShown_ = false;
    // The profile has been sent to an address since it was made.
    bool profileUsed_ = false;
    QUrl reopenedUrl_;
    InfoTip* quickHelp_ = nullptr;
    QPushButton* cmdAddSiteSearch_ = nullptr;
    SiteSearchOffer* siteSearch_ = nullptr;
    // Destroyed before the controls it shows its state in.
    std::unique_ptr<EngineIconPanel> iconPanel_;

    Storer storer_;
    std::function<void(const QString&)> reporter_;
    MessageBoxSink messageBox_;
    std::function<void()> helper_;
    bool exiting_ = false;
    bool placed_ = false;

    int captureMode_ = kBrowsing;
    bool addMode_ = true;
    int engineId_ = 0;
    QString savedData2_;
    bool skipBlankPage_ = true;
    bool goPending_ = false;
    // Counts the pages begun, so an answer about one page is not applied to the next.
    int pageSerial_ = 0;

    // The capture under way.
    int promptAfterMs_ = 1500;
    int captureLimitMs_ = 30000;
    CaptureProbe probe_;
    QUrl pageUrlAtCapture_;
    std::optional<Navigation> mainNavigation_;
    std::optional<Navigation> frameNavigation_;
    bool begun_ = false;
    bool inFrame_ = false;
    bool finishing_ = false;
    bool prompted_ = false;
    bool awaitingStore_ = false;
};

}  // namespace kv
