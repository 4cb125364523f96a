#pragma once

#include "platform/desktop_session.h"
#include "platform/global_hotkeys.h"

#include <set>

namespace kv {

// For desktops that let no program register a hotkey. Grab fails, so the program reports it
// as it reports a taken hotkey and the hotkey dialog tells how to have the desktop run
// "korvalen --toggle" instead, unless that is already in place: on GNOME the program's own
// custom shortcut is then the hotkey.
class CommandLineHotkeys : public GlobalHotkeys {
    Q_OBJECT
public:
    explicit CommandLineHotkeys(DesktopKind desktop, QObject* parent = nullptr)
        : GlobalHotkeys(parent), desktop_(desktop) {}

    [[nodiscard]] bool Grab(int id, int modifiers, int virtualKey) override;
    [[nodiscard]] bool Ungrab(int id) override;
    HotkeyMechanism Mechanism() const override { return HotkeyMechanism::kCommandLine; }

private:
    DesktopKind desktop_;
    std::set<int> held_;
};

}  // namespace kv
