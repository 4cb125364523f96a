/*
 * Forwards hotkey registration to the GlobalHotkeys backend under caller-chosen IDs and relays its
 * presses as HotkeyPressed unless paused.
 */
#include "platform/hotkey.h"

#include "platform/global_hotkeys.h"

namespace kv {

HotKey::HotKey(GlobalHotkeys& backend, QObject* parent) : QObject(parent), backend_(backend) {
    // Pausing is checked when a press arrives, so registrations stay grabbed while paused and only
    // the signal is held back.
    connect(&backend_, &GlobalHotkeys::Pressed, this, [this](int id) {
        if (!pause_) {
            emit HotkeyPressed(id);
        }
    });
}

bool HotKey::AddHotkey(int id, int modifiers, int virtualKey) {
    return backend_.Grab(id, modifiers, virtualKey);
}

bool HotKey::DeleteHotkey(int id) {
    return backend_.Ungrab(id);
}

bool HotKey::UpdateHotkey(int id, int modifiers, int virtualKey) {
    return DeleteHotkey(id) && AddHotkey(id, modifiers, virtualKey);
}

HotkeyMechanism HotKey::Mechanism() const {
    return backend_.Mechanism();
}

bool HotKey::LeftToTheDesktop() const {
    // kCommandLine alone does not tell the cases apart, so a refusal reported by the backend's
    // service excludes it.
    return backend_.Mechanism() == HotkeyMechanism::kCommandLine && !backend_.ServiceRefused();
}

}  // namespace kv
