#include "app/app_windows.h"

#include "app/application.h"
#include "app/bench_marks.h"
#include "app/capture_host.h"
#include "app/frm_systray.h"
#include "app/strip_placement.h"
#include "app/website_reports.h"
#include "platform/browser_launcher.h"
#include "platform/clipboard_reader.h"
#include "platform/global_hotkeys.h"
#include "platform/hotkey.h"
#include "platform/hotkey_bindings.h"
#include "platform/paths.h"
#include "platform/user_config.h"
#include "search/search_dispatch.h"
#include "store/engine_lists.h"
#include "ui/dialogs/frm_about.h"
#include "ui/dialogs/frm_hot_key.h"
#include "ui/dialogs/frm_settings.h"
#include "ui/dialogs/frm_tutorial.h"
#include "ui/manager/frm_engines.h"
#include "ui/search/search.h"
#include "ui/search/search_window.h"
#include "ui/widgets/default_engine_picture.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>
#include <QTimer>

namespace kv {
namespace {

QString WhereToFindText(const SettingsRecord& settings) {
    const QString hotkey = settings.HotkeyEnabled
                               ? HotkeyText(settings.HotkeyModifiers, settings.HotkeyVirtualKey)
                               : QString();
    const QString command = QLatin1String(kToggleCommand);
    const QString ways =
        hotkey.isEmpty()
            ? QStringLiteral("with the command \"%1\" or from the application menu").arg(command)
            : QStringLiteral("with %1, with the command \"%2\" or from the application menu")
                  .arg(hotkey, command);
    return QStringLiteral(
               "This desktop has no notification area for Korvalen's icon. Open the search "
               "strip %1; the menu's Korvalen entry also offers Manage Searches and Settings.")
        .arg(ways);
}

}  // namespace

AppWindows::AppWindows(Application& app, PlatformServices services, MessageBoxSink messageBox)
    : app_(app),
      services_(services),
      messageBox_(std::move(messageBox)),
      dispatcher_(std::make_unique<SearchDispatcher>(services_.browser)),
      lists_(std::make_unique<EngineLists>(app.Store())) {}

AppWindows::~AppWindows() {
    Unload();
}

void AppWindows::LoadTutorial(bool firstStart) {
    // Laying out the guide's pages costs about as much as the rest of start-up together: a
    // later start leaves it until the guide is first asked for.
    if (firstStart) TutorialWindow().ShowMe(0);
}

frmTutorial& AppWindows::TutorialWindow() {
    if (!tutorial_) tutorial_ = std::make_unique<frmTutorial>(&app_.State());
    return *tutorial_;
}

void AppWindows::ShowTutorial() {
    // Where the user left it: closing turns it back to the first page, so only a guide that is
    // still open shows another.
    TutorialWindow().ShowMe();
}

void AppWindows::LoadWindows(bool firstStart) {
    frmSystray::Actions actions;
    actions.searchShown = [this] { return search_ && search_->SearchShown(); };
    actions.showSearch = [this] {
        if (frmSearch* search = SearchWindow()) search->ShowMe();
    };
    actions.focusSearch = [this] {
        frmSearch* search = SearchWindow();
        if (!search) return;
        search->activateWindow();
        search->SearchBox()->FocusText();
    };
    actions.hideSearch = [this] { HideSearch(); };
    // A strip still fading out when the menu opens would, on hiding, take the menu with it.
    actions.beforeMenu = [this] {
        if (search_) search_->FinishHiding();
    };
    actions.manageSearches = [this] { ManageSearches(); };
    actions.applyPosition = [this](int code) {
        if (frmSearch* search = SearchWindow()) search->ApplyPosition(code);
    };
    actions.showTutorial = [this] { ShowTutorial(); };
    actions.showAbout = [this] { ShowAbout(); };
    actions.openSettings = [this] { OpenSettings(); };
    actions.openAddress = [this](const QString& address) { OpenAddress(address); };
    actions.exitProgram = [this] { app_.ExitProgram(); };
    systray_ = std::make_unique<frmSystray>(std::move(actions), services_.tray, services_.hotkeys,
                                            app_.State());

    const SettingsRecord& settings = app_.Settings();
    if (!systray_->RegisterHotkey(settings.HotkeyEnabled, settings.HotkeyModifiers,
                                  settings.HotkeyVirtualKey)) {
        if (systray_->Hotkey().LeftToTheDesktop()) {
            // Nothing failed: the user binds the command in the desktop, as the hotkey dialog
            // tells. It is shown once, not at every start.
            if (UserConfig().TakeMarker(ConfigKey::DesktopHotkeyGuidanceDone)) OpenHotkeyDialog();
        } else {
            if (!firstStart) {
                messageBox_(QMessageBox::Warning, QStringLiteral("Korvalen - Err"),
                            QStringLiteral("Unable to register hotkey:\nThe hotkey is already "
                                           "taken."));
            }
            // A log-out while the box was open has ended its loop: nothing more is to be shown.
            if (app_.Exiting()) return;
            OpenHotkeyDialog();
        }
    }

    lists_->LoadEngineIcons();

    InstallBenchMarks();
    if (!systray_->ShowIcon() && !systray_->Tray().IsShown() &&
        UserConfig().TakeMarker(ConfigKey::NoTrayNoticeDone)) {
        // Without the icon a new user would not know the program runs, nor how to reach it.
        ManageSearches();
        manager_->ShowNotice(WhereToFindText(settings));
    }
    if (firstStart) {
        // A greeting only: without the icon the notice above has told where to find Korvalen.
        (void)systray_->Tray().ShowBalloon(
            QStringLiteral("Korvalen is now running in systray!\nRight-click here to open menu."),
            QStringLiteral("Korvalen"), SysTray::kBalloonInfo, 5000);
    }
    // Building the search window loads the font database and lays out text. Done before the
    // icon is up it delayed the icon by a third; done on the first show it doubled the time
    // of the press a user makes right after log-in. It is built once the icon has been drawn
    // and the event loop has run, unless a press asks for it first.
    SysTray& tray = systray_->Tray();
    if (tray.IconDrawPending()) {
        connect(&tray, &SysTray::IconDrawn, this, &AppWindows::PrepareSearchWindow,
                Qt::SingleShotConnection);
    } else {
        QMetaObject::invokeMethod(this, &AppWindows::PrepareSearchWindow, Qt::QueuedConnection);
    }
}

void AppWindows::PrepareSearchWindow() {
    // Unloaded: the program is on its way out.
    if (!systray_) return;
    frmSearch* search = SearchWindow();
    if (!search) return;
    // The native window too, so the first show only maps it.
    search->winId();
}

frmSearch* AppWindows::SearchWindow() {
    if (search_ || app_.Exiting()) return search_.get();
    frmSearch::Services services{app_.Store(),
                                 *lists_,
                                 *dispatcher_,
                                 app_.Settings(),
                                 app_.SettingsPersistence(),
                                 &app_.State(),
                                 {},
                                 {},
                                 {},
                                 {}};
    services.manageSearches = [this] { ManageSearches(); };
    services.warn = [this](const QString& title, const QString& text) {
        messageBox_(QMessageBox::Warning, title, text);
    };
    services.searchFailed = [this](const QString& reason) { ReportSearchFailure(reason); };
    services.readClipboard = [this](std::function<void(bool, const QString&)> done) {
        ReadClipboard(std::move(done));
    };
    search_ = std::make_unique<frmSearch>(std::move(services));
    search_->ReloadEngines();
    WatchSearchWindowForBench(search_.get(), search_->SearchBox()->TextBox());

    return search_.get();
}

void AppWindows::HideSearch() {
    if (search_) search_->HideMe();
}

void AppWindows::Unload() {
    // Reports still under way are dropped without a message.
    reports_.reset();
    // A read still under way answers nobody.
    services_.clipboard.disconnect(this);
    delete about_.data();
    manager_.reset();
    capture_.reset();
    delete hotkeyDialog_.data();
    delete settings_.data();
    if (systray_) systray_->Unload();
    systray_.reset();
    tutorial_.reset();
    search_.reset();
}

void AppWindows::ManageSearches() {
    // Made when first asked for: nothing reads the manager's list before it is shown, and
    // laying it out would lengthen every start.
    if (!manager_) {
        manager_ = std::make_unique<frmEngines>(app_.Store(), *lists_, app_.Settings(),
                                                app_.SettingsPersistence());
        manager_->SetProgramState(&app_.State());
        // The capture browser is a program of its own beside this one (see CaptureHost).
        capture_ = std::make_unique<CaptureHost>(
            app_.Store(), *lists_,
            QFileInfo(ExecutablePath()).absolutePath() + QStringLiteral("/korvalen-capture"),
            messageBox_);
        capture_->SetDefaultIcon(DefaultEngineIconBlob());
        manager_->SetEngineEditor(capture_.get());
        manager_->SetEditedEngineId([this] { return capture_->EditedEngineId(); });
        // A report is sent from here and outlives the capture browser; its outcome goes to the
        // capture browser's status bar while that is open.
        capture_->SetReportHook([this](const QString& address) { OpenReport(address); });
        SetReportStatusLine(
            [this](const QString& text) { return capture_ && capture_->ShowCaptureStatus(text); });
        // The capture window's Help shows this program's one tutorial, at its capture page.
        capture_->SetHelpHook([this] { TutorialWindow().ShowMe(2); });
        // Add and Edit are pressed in the manager only: while it is open a capture process
        // waits with its web engine started. Started once the manager's show has been handled,
        // so that the manager is not held up by it; the state is read then, so a manager
        // closed at once starts nothing.
        connect(
            manager_.get(), &frmEngines::Shown, this,
            [this] {
                if (capture_ && manager_) capture_->KeepWarm(manager_->isVisible());
            },
            Qt::QueuedConnection);
    }
    manager_->ReloadEngines();
    manager_->show();
    manager_->raise();
    manager_->activateWindow();
}

void AppWindows::OpenSettings() {
    if (!settings_) {
        settings_ = frmSettings::ShowNew(app_.Settings(), app_.SettingsPersistence(),
                                         systray_->Hotkey(), ExecutablePath(), messageBox_);
        ShowCompositorRule();
        return;
    }
    settings_->raise();
    settings_->activateWindow();
}

void AppWindows::ReportCommandsUnreachable(const QString& error) {
    const QString command = QLatin1String(kToggleCommand);
    QString text = QStringLiteral(
                       "Korvalen cannot take commands from other programs: its command socket "
                       "could not be opened (%1).\n\n\"%2\" and \"korvalen --search\" will "
                       "not reach it.")
                       .arg(error, command);
    if (systray_ && systray_->Hotkey().LeftToTheDesktop()) {
        text += QStringLiteral(
                    " The key you bound to \"%1\" in the desktop's settings will not "
                    "open the search strip either until a later start of Korvalen can "
                    "open the socket.")
                    .arg(command);
    }
    messageBox_(QMessageBox::Warning, QStringLiteral("Korvalen - Err"), text);
}

void AppWindows::ShowCompositorRule() {
    const DesktopSession session = CurrentDesktopSession();
    if (ChoosePlacement(session, !qEnvironmentVariableIsEmpty("DISPLAY")).placement !=
        StripPlacement::kCompositorRule) {
        return;
    }
    frmSearch* search = SearchWindow();
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!search || !screen) return;
    const SettingsRecord& settings = app_.Settings();
    const QString rule = CompositorRule(session.desktop, settings.frmSearchPosition,
                                        screen->geometry().size(), search->frameGeometry().size(),
                                        QPoint(settings.frmSearchLeft, settings.frmSearchTop));
    const QString compositor =
        session.desktop == DesktopKind::kSway ? QStringLiteral("sway") : QStringLiteral("Hyprland");
    if (!rule.isEmpty()) settings_->ShowCompositorRule(compositor, rule);
}

void AppWindows::OpenHotkeyDialog() {
    if (!hotkeyDialog_) {
        hotkeyDialog_ = frmHotKey::ShowNew(app_.Settings(), app_.SettingsPersistence(),
                                           systray_->Hotkey(), messageBox_);
        return;
    }
    hotkeyDialog_->raise();
    hotkeyDialog_->activateWindow();
}

void AppWindows::ShowAbout() {
    // Made afresh for each opening, so that it shows the maker's addresses as they are now; a
    // box that is already open comes to the front.
    if (about_) {
        about_->raise();
        about_->activateWindow();
        return;
    }
    about_ = frmAbout::ShowNew([this](const QString& target) {
        QString error;
        const bool opened = services_.browser.Open(target, &error);
        if (!opened) ReportSearchFailure(error);
        return opened;
    });
}

void AppWindows::OpenAddress(const QString& address) {
    QString error;
    if (!dispatcher_->OpenInBrowser(address, &error)) ReportSearchFailure(error);
}

void AppWindows::ReportSearchFailure(const QString& reason) {
    Notify(QMessageBox::Warning, reason);
}

void AppWindows::Notify(QMessageBox::Icon icon, const QString& text) {
    const int balloonIcon =
        icon == QMessageBox::Warning ? SysTray::kBalloonWarning : SysTray::kBalloonInfo;
    if (systray_ && systray_->Tray().IsShown() &&
        systray_->Tray().ShowBalloon(text, QStringLiteral("Korvalen"), balloonIcon, 5000)) {
        return;
    }
    messageBox_(icon, QStringLiteral("Korvalen"), text);
}

void AppWindows::OpenReport(const QString& address) {
    ReportDesk().OpenReport(address);
}

void AppWindows::SetReportStatusLine(std::function<bool(const QString& text)> statusLine) {
    ReportDesk().SetStatusLine(std::move(statusLine));
}

WebsiteReports& AppWindows::ReportDesk() {
    if (!reports_) {
        WebsiteReports::Services services;
        services.exiting = [this] { return app_.Exiting(); };
        services.warn = [this](const QString& title, const QString& text) {
            messageBox_(QMessageBox::Warning, title, text);
        };
        services.notice = [this](const QString& text) { Notify(QMessageBox::Information, text); };
        reports_ = std::make_unique<WebsiteReports>(std::move(services));
    }
    return *reports_;
}

void AppWindows::ReadClipboard(std::function<void(bool, const QString&)> done) {
    // The clipboard's owner may never answer: the text is read off the UI thread and arrives
    // later, or not at all.
    ClipboardReader& clipboard = services_.clipboard;
    clipboard.disconnect(this);
    connect(&clipboard, &ClipboardReader::TextRead, this,
            [done = std::move(done)](bool hasText, const QString& text) { done(hasText, text); });
    clipboard.Request();
}

}  // namespace kv
