#pragma once

#include "app/platform_services.h"
#include "app/sys_tray.h"
#include "platform/browser_launcher.h"
#include "platform/global_hotkeys.h"
#include "platform/x11/clipboard_text_reader.h"

#include <memory>

namespace kv {

struct DesktopSession;

// The hotkey backend for the session: the mechanism ChooseHotkeyMechanism picks from the
// session and what its bus offers.
std::unique_ptr<GlobalHotkeys> MakeDesktopHotkeys(const DesktopSession& session);

// The services of the desktop: the hotkeys, the default browser, the clipboard and the
// notification area. Made once, after the QApplication and before the program's windows.
class DesktopServices {
public:
    DesktopServices();
    DesktopServices(const DesktopServices&) = delete;
    DesktopServices& operator=(const DesktopServices&) = delete;

    // What the program reaches the desktop through; valid while this object lives.
    PlatformServices Platform() { return {*hotkeys_, browser_, clipboard_, tray_}; }

private:
    std::unique_ptr<GlobalHotkeys> hotkeys_;
    XdgBrowserLauncher browser_;
    ClipboardTextReader clipboard_;
    SysTray tray_;
};

}  // namespace kv
