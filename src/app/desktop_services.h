#pragma once

#include "app/platform_services.h"
#include "app/sys_tray.h"
#include "platform/browser_launcher.h"
#include "platform/x11/clipboard_text_reader.h"
#include "platform/x11/x11_global_hotkeys.h"

namespace kv {

// The services of an X11 desktop: the key grab, the default browser, the clipboard and the
// notification area. Made once, after the QApplication and before the program's windows.
class DesktopServices {
public:
    DesktopServices() = default;
    DesktopServices(const DesktopServices&) = delete;
    DesktopServices& operator=(const DesktopServices&) = delete;

    PlatformServices Services() { return {hotkeys_, browser_, clipboard_, tray_}; }

private:
    X11GlobalHotkeys hotkeys_;
    XdgBrowserLauncher browser_;
    ClipboardTextReader clipboard_;
    SysTray tray_;
};

}  // namespace kv
