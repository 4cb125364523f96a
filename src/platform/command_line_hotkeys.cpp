#include "platform/command_line_hotkeys.h"

#include "platform/gnome_custom_shortcut.h"
#include "platform/platform_log.h"

namespace kv {

bool CommandLineHotkeys::Grab(int id, int, int) {
    if (held_.count(id) != 0) return false;
    if (desktop_ == DesktopKind::kGnome && GnomeShortcutInstalled() == true) {
        qCInfo(lcPlatform) << "hotkey" << id << "is GNOME's custom shortcut";
        held_.insert(id);
        return true;
    }
    qCInfo(lcPlatform) << "hotkey" << id
                       << "not registered: this desktop offers no global shortcut service";
    return false;
}

bool CommandLineHotkeys::Ungrab(int id) {
    // The desktop's shortcut itself stays: the hotkey dialog removes the GNOME one when the
    // user switches the hotkey off.
    return held_.erase(id) != 0;
}

}  // namespace kv
