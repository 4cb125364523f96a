#pragma once

#include "platform/hotkey_mechanism.h"

#include <QDBusConnection>

namespace kv {

// Tells the host portal registry which application this connection belongs to, where the
// registry exists: portals then find the program's .desktop file by `appId`. It has to come
// before any other portal call, so ProbeHotkeyServices does it first.
void RegisterPortalAppId(QDBusConnection bus, const QString& appId);

// Registers `appId`, then looks which global shortcut services the session bus offers.
HotkeyServices ProbeHotkeyServices(QDBusConnection bus, const QString& appId);

}  // namespace kv
