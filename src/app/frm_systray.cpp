/*
 * Puts the program in the notification area: builds the tray menu, sets the tray icon and tooltip,
 * and routes tray clicks and hotkey 1 to the caller's Actions. Every menu item and event handler
 * calls an Actions member only when that member is set, so an empty Actions leaves the items
 * inert. ShowAction and ToggleSearch both do nothing while the ProgramState reports exiting.
 * Unload, which the destructor also runs, hides the balloon and the icon and releases hotkey 1.
 */
#include "app/frm_systray.h"

#include "app/tray_icon.h"
#include "platform/maker_addresses.h"
#include "ui/search/window_placement.h"
#include "ui/widgets/app_images.h"

#include <QCursor>

namespace kv {

frmSystray::frmSystray(Actions actions, SysTray& tray, GlobalHotkeys& hotkeys,
                       const ProgramState& state, QObject* parent)
    : QObject(parent), actions_(std::move(actions)), tray_(tray), state_(state), hotkey_(hotkeys) {
    // The menu is built before any connection, so it exists when the first right-button release
    // opens it.
    BuildMenu();
    tray_.SetIcon(TrayIcon());
    tray_.SetToolTip(QStringLiteral("Korvalen"));
    // The menu opens when the right button is released over the icon, as a click completes.
    connect(&tray_, &SysTray::MouseUp, this, [this](int button) {
        // Clicks of any button reach ShowAction through Click; only right-button releases open the
        // menu.
        if (button != SysTray::kRight) return;
        // beforeMenu runs before the popup, so the caller can prepare its state before the menu
        // appears at the cursor.
        if (actions_.beforeMenu) actions_.beforeMenu();
        menuOpener_.PopupAt(QCursor::pos());
    });
    connect(&tray_, &SysTray::Click, this, &frmSystray::ShowAction);
    connect(&tray_, &SysTray::DblClick, this, [this](int button) {
        if (button == SysTray::kLeft) ShowAction();
    });
    // hotkey_ is the HotKey built from the GlobalHotkeys reference; the ID it reports picks the
    // action in OnHotkeyPressed.
    connect(&hotkey_, &HotKey::HotkeyPressed, this, &frmSystray::OnHotkeyPressed);
}

frmSystray::~frmSystray() {
    // Unload is also public, so it may run a second time here; releasing a hotkey that is no
    // longer held only returns false.
    Unload();
}

// Each item gets the object name `name`, which MenuAction later finds; an empty action gives an
// item that does nothing when triggered.
QAction* frmSystray::AddItem(QMenu& menu, const char* name, const QString& caption, int picture,
                             std::function<void()> action) {
    QAction* item = menu.addAction(AppImage(picture), caption);
    item->setObjectName(QLatin1String(name));
    connect(item, &QAction::triggered, this, [action = std::move(action)] {
        if (action) action();
    });
    return item;
}

void frmSystray::BuildMenu() {
    menu_.setObjectName(QStringLiteral("mnuSystray"));
    menu_.setTitle(QStringLiteral("&Systray"));
    // Turns a pointer to an Actions member into a handler that looks the member up when the item
    // is triggered and skips it when it is empty.
    const auto call = [this](std::function<void()> Actions::*member) {
        return [this, member] {
            if (actions_.*member) (actions_.*member)();
        };
    };
    QAction* show = AddItem(menu_, "mnuSystrayShow", QStringLiteral("&Show"), kImgShow,
                            [this] { ShowAction(); });
    menu_.setDefaultAction(show);
    menu_.addSeparator();
    AddItem(menu_, "mnuSystraySearches", QStringLiteral("&Manage Searches..."), kImgSearchManager,
            call(&Actions::manageSearches));
    AddItem(menu_, "mnuSystraySettings", QStringLiteral("&Settings..."), kImgSettings,
            call(&Actions::openSettings));
    menu_.addSeparator();

    // The Position submenu passes its position code to applyPosition; Custom is set apart from the
    // fixed positions by a separator.
    QMenu* position = menu_.addMenu(AppImage(kImgPosition), QStringLiteral("&Position"));
    position->menuAction()->setObjectName(QStringLiteral("mnuSystrayPosition"));
    const auto place = [this](int code) {
        return [this, code] {
            if (actions_.applyPosition) actions_.applyPosition(code);
        };
    };
    AddItem(*position, "mnuSystrayPositionLeftTop", QStringLiteral("&Left-Top"), kImgLeftTop,
            place(kLeftTop));
    AddItem(*position, "mnuSystrayPositionRightTop", QStringLiteral("&Right-Top"), kImgRightTop,
            place(kRightTop));
    AddItem(*position, "mnuSystrayPositionLeftBottom", QStringLiteral("Left-&Bottom"),
            kImgLeftBottom, place(kLeftBottom));
    AddItem(*position, "mnuSystrayPositionRightBottom", QStringLiteral("Right-Bot&tom"),
            kImgRightBottom, place(kRightBottom));
    AddItem(*position, "mnuSystrayPositionCenter", QStringLiteral("&Center"), kImgCenter,
            place(kCenter));
    position->addSeparator();
    AddItem(*position, "mnuSystrayPositionCustom", QStringLiteral("C&ustom"), kImgCustom,
            place(kCustom));
    menu_.addSeparator();

    QMenu* help = menu_.addMenu(AppImage(kImgHelp), QStringLiteral("&Help"));
    help->menuAction()->setObjectName(QStringLiteral("mnuSystrayHelp"));
    // Contents has no action and is hidden, so MenuAction can still find it by name but the user
    // never sees it.
    AddItem(*help, "mnuSystrayHelpContents", QStringLiteral("&Contents..."), kImgHelp, {})
        ->setVisible(false);
    AddItem(*help, "mnuSystrayHelpTutorial", QStringLiteral("&Show Tutorial..."), kImgHelp,
            call(&Actions::showTutorial));
    // The address function runs when the item is triggered, not when the menu is built.
    const auto open = [this](std::function<QString()> address) {
        return [this, address = std::move(address)] {
            if (actions_.openAddress) actions_.openAddress(address());
        };
    };
    AddItem(*help, "mnuSystrayHelpEmail", QStringLiteral("&Send Email to Support"), kImgEmail,
            open([] { return QStringLiteral("mailto:") + SupportMail(); }));
    AddItem(*help, "mnuSystrayHelpWebsite", QStringLiteral("&Ostrevane Website..."), kImgWebSite,
            open([] { return MakerWebSite(); }));
    AddItem(*help, "mnuSystrayHelpUpdate", QStringLiteral("&Check For Updates..."), kImgWebSite,
            open([] { return UpdatePage(); }));
    help->addSeparator();
    AddItem(*help, "mnuSystrayHelpAbout", QStringLiteral("&About..."), kImgAbout,
            call(&Actions::showAbout));
    menu_.addSeparator();
    AddItem(menu_, "mnuSystrayExit", QStringLiteral("E&xit"), kImgExit,
            call(&Actions::exitProgram));
}

// findChild searches recursively by default, so items in the Position and Help submenus are found
// too; null when no item has that name.
QAction* frmSystray::MenuAction(const QString& name) const {
    return menu_.findChild<QAction*>(name);
}

bool frmSystray::RegisterHotkey(bool enabled, int modifiers, int virtualKey) {
    // A disabled hotkey counts as success, so a false result means only that a combination was
    // tried and refused.
    if (!enabled) return true;
    // ID 1 is the only hotkey ID used here; OnHotkeyPressed and Unload refer to the same ID.
    return hotkey_.AddHotkey(1, modifiers, virtualKey);
}

void frmSystray::Unload() {
    tray_.HideBalloon();
    tray_.HideIcon();
    // False only when no hotkey was held: then there is nothing to let go.
    (void)hotkey_.DeleteHotkey(1);
}

void frmSystray::ShowAction() {
    if (state_.Exiting()) return;
    // A strip that is already shown only takes the focus, so Show never hides it.
    if (actions_.searchShown && actions_.searchShown()) {
        if (actions_.focusSearch) actions_.focusSearch();
    } else if (actions_.showSearch) {
        actions_.showSearch();
    }
}

void frmSystray::OnHotkeyPressed(int id) {
    if (id == 1) ToggleSearch();
}

void frmSystray::ToggleSearch() {
    if (state_.Exiting()) return;
    // Unlike ShowAction, a shown strip is hidden here, which makes the hotkey a toggle.
    if (actions_.searchShown && actions_.searchShown()) {
        if (actions_.hideSearch) actions_.hideSearch();
    } else if (actions_.showSearch) {
        actions_.showSearch();
    }
}

}  // namespace kv
