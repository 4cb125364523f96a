#pragma once

#include <QString>

// Starting the program at log-on through an XDG autostart entry named Korvalen.desktop.
namespace kv {

enum class AutostartRoot { CurrentUser, AllUsers };

// $XDG_CONFIG_HOME/autostart/Korvalen.desktop for the current user; for all users the same
// name in the first folder of $XDG_CONFIG_DIRS.
QString AutostartFile(AutostartRoot root);

// True when the root's entry exists, is not turned off (Hidden=true) and its whole command is
// this executable's path (compared without case). The all-users entry does not count when the
// user's entry of the same name is turned off: it stands in for the all-users one.
bool IsAutostart(AutostartRoot root, const QString& executablePath);
// Writes the root's entry for the executable, replacing whatever entry was there. For all
// users, a turned-off entry of the current user is removed too, so that the start happens.
[[nodiscard]] bool SetAutostart(AutostartRoot root, const QString& executablePath,
                                QString* error = nullptr);
// Removes the root's entry; true when there is none afterwards.
[[nodiscard]] bool ClearAutostart(AutostartRoot root, QString* error = nullptr);

}  // namespace kv
