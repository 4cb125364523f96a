#pragma once

namespace kv {

class BrowserLauncher;
class ClipboardReader;
class GlobalHotkeys;
class SysTray;

// What the program's windows need from the desktop, made by the caller (main for the real
// desktop, a test with its doubles) and living longer than the windows that use it.
struct PlatformServices {
    GlobalHotkeys& hotkeys;
    BrowserLauncher& browser;
    ClipboardReader& clipboard;
    SysTray& tray;
};

}  // namespace kv
