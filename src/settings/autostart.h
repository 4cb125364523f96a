#pragma once

#include <QString>

// Starting the program at log-on through an XDG autostart entry named Korvalen.desktop.
namespace kv {

enum class AutostartRoot { CurrentUser, AllUsers };

// $XDG_CONFIG_HOME/autostart/Korvalen.desktop for the current user; for all users the same
// name in the first folder of $XDG_CONFIG_DIRS.
QString AutostartFile(AutostartRoot root);

// True when the root's entry exists and starts this executable (paths compared without case).
bool IsAutostart(AutostartRoot root, const QString& executablePath);
// Writes the root's entry for the executable, replacing whatever entry was there.
bool SetAutostart(AutostartRoot root, const QString& executablePath, QString* error = nullptr);
// Removes the root's entry; true when there is none afterwards.
bool ClearAutostart(AutostartRoot root, QString* error = nullptr);

}  // namespace kv
