#pragma once

#include "app/sys_tray.h"
#include "app/tray_menu_opener.h"
#include "platform/hotkey.h"
#include "platform/program_state.h"

#include <QMenu>
#include <QObject>

#include <functional>

namespace kv {

class GlobalHotkeys;

// The program's presence in the notification area: the tray icon with its menu, and the
// global hotkey. It is never shown itself.
class frmSystray : public QObject {
    Q_OBJECT
public:
    struct Actions {
        std::function<bool()> searchShown;
        std::function<void()> showSearch;   // ShowMe of the search window
        std::function<void()> focusSearch;  // the already shown search window takes the focus
        std::function<void()> hideSearch;   // HideMe of the search window
        std::function<void()> beforeMenu;   // the tray menu is about to open
        std::function<void()> manageSearches;
        std::function<void()> openSettings;
        std::function<void(int)> applyPosition;
        std::function<void()> showTutorial;
        std::function<void()> showAbout;
        std::function<void(const QString&)> openAddress;
        std::function<void()> exitProgram;
    };

    // Takes over `tray` (its picture, tooltip and events) and registers its hotkey through
    // `hotkeys`; while `state` says the program is exiting, neither the icon nor the hotkey acts.
    frmSystray(Actions actions, SysTray& tray, GlobalHotkeys& hotkeys, const ProgramState& state,
               QObject* parent = nullptr);
    ~frmSystray() override;

    // Registers hotkey 1 when enabled; false when the combination is taken.
    [[nodiscard]] bool RegisterHotkey(bool enabled, int modifiers, int virtualKey);
    bool ShowIcon() { return tray_.ShowIcon(); }
    // Removes the icon and releases the hotkey; part of the program's exit.
    void Unload();

    // The Show action: shows the search window, or gives it the focus when it is shown.
    void ShowAction();
    // The hotkey's action: shows the search window, or hides it when it is shown.
    void ToggleSearch();

    SysTray& Tray() { return tray_; }
    HotKey& Hotkey() { return hotkey_; }
    QMenu& Menu() { return menu_; }
    QAction* MenuAction(const QString& name) const;

private:
    void BuildMenu();
    void OnHotkeyPressed(int id);
    QAction* AddItem(QMenu& menu, const char* name, const QString& caption, int picture,
                     std::function<void()> action);

    Actions actions_;
    SysTray& tray_;
    const ProgramState& state_;
    HotKey hotkey_;
    QMenu menu_;
    TrayMenuOpener menuOpener_{menu_};
};

}  // namespace kv
