#pragma once

#include "app/platform_services.h"
#include "ui/dialogs/frm_about.h"
#include "ui/dialogs/frm_hot_key.h"
#include "ui/dialogs/frm_settings.h"

#include <QMessageBox>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

namespace kv {

class Application;
class EngineLists;
class SearchDispatcher;
class frmSearch;
class frmSystray;
class frmTutorial;
class frmEngines;
class WebsiteReports;
class CaptureHost;

// The program's long-lived windows and the services they share, loaded hidden at start-up
// in a fixed order and unloaded in a fixed order at exit. The desktop's services are handed
// in and outlive the windows.
class AppWindows : public QObject {
    Q_OBJECT
public:
    using MessageBoxSink =
        std::function<void(QMessageBox::Icon icon, const QString& title, const QString& text)>;

    AppWindows(Application& app, PlatformServices services, MessageBoxSink messageBox);
    ~AppWindows() override;

    // Shows the tutorial at page 0 on a first start; called before the store opens. Otherwise
    // the tutorial is made when it is first shown.
    void LoadTutorial(bool firstStart);
    // Loads the tray and the engine icons and shows the tray icon; the search window follows
    // once the icon is up and the event loop runs.
    void LoadWindows(bool firstStart);
    void HideSearch();
    void Unload();
    // Open the window, or bring it to the front when it is open.
    void ManageSearches();
    void OpenSettings();
    // Tells the user that later starts of the program (korvalen --toggle, --search, and the
    // desktop key bound to them) cannot reach this instance, and why.
    void ReportCommandsUnreachable(const QString& error);

    frmSystray* Systray() const { return systray_.get(); }
    // Null until the search window is made (see SearchWindow()).
    frmSearch* ExistingSearchWindow() const { return search_.get(); }
    // The search window, made now if it is not made yet; null once the program is exiting.
    frmSearch* SearchWindow();
    // Null until the tutorial is first shown.
    frmTutorial* Tutorial() const { return tutorial_.get(); }
    EngineLists* Lists() const { return lists_.get(); }
    // Null until the search manager is first opened.
    frmEngines* Manager() const { return manager_.get(); }
    // The capture browser's tray side; null until the search manager is first opened.
    CaptureHost* Capture() const { return capture_.get(); }
    frmSettings* Settings() const { return settings_; }
    frmHotKey* HotkeyDialog() const { return hotkeyDialog_; }
    // Null while the About box is closed.
    frmAbout* About() const { return about_; }

    // The capture browser's "Report incompatible website": opens the report dialog for the
    // address. The report is sent from here, so it outlives the capture browser.
    void OpenReport(const QString& address);
    // Where a report's success is shown: the capture browser's status bar while it is open
    // (the function returns false when it is not); otherwise, or when unset, a tray balloon.
    void SetReportStatusLine(std::function<bool(const QString& text)> statusLine);
    // Null until a report is first opened or a status line set.
    WebsiteReports* Reports() const { return reports_.get(); }

private:
    frmTutorial& TutorialWindow();
    // Builds the search window and its native window, hidden, ahead of its first show.
    void PrepareSearchWindow();
    void ShowTutorial();
    void ShowAbout();
    // Where the compositor, not the program, places the strip: the rule for it, in Settings.
    void ShowCompositorRule();
    void OpenHotkeyDialog();
    void OpenAddress(const QString& address);
    void ReportSearchFailure(const QString& reason);
    // A tray balloon while the icon is shown, a message box otherwise.
    void Notify(QMessageBox::Icon icon, const QString& text);
    WebsiteReports& ReportDesk();
    void ReadClipboard(std::function<void(bool, const QString&)> done);

    Application& app_;
    PlatformServices services_;
    MessageBoxSink messageBox_;
    std::unique_ptr<SearchDispatcher> dispatcher_;
    std::unique_ptr<EngineLists> lists_;
    std::unique_ptr<frmTutorial> tutorial_;
    std::unique_ptr<frmSystray> systray_;
    std::unique_ptr<CaptureHost> capture_;
    std::unique_ptr<frmEngines> manager_;
    std::unique_ptr<frmSearch> search_;
    QPointer<frmSettings> settings_;
    QPointer<frmHotKey> hotkeyDialog_;
    QPointer<frmAbout> about_;
    std::unique_ptr<WebsiteReports> reports_;
};

}  // namespace kv
