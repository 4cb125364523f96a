#pragma once

#include "ui/dialogs/dialog_messages.h"

namespace kv {

struct SettingsRecord;

// Adds the GNOME custom shortcut that runs "korvalen --toggle" on the combination. Tells the
// user when that failed; true when it is in place.
bool AddGnomeToggleShortcut(int modifiers, int virtualKey, const DialogMessageSink& message);

// Once the user has added that shortcut it follows the hotkey settings: a new combination is
// written into it, and switching the hotkey off removes it. Elsewhere than on GNOME, or without
// the shortcut, nothing is done.
void FollowHotkeySettings(const SettingsRecord& record, const DialogMessageSink& message);

}  // namespace kv
