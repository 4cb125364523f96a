#pragma once

#include <QString>

// Where the program keeps its files. Every path follows the XDG variables so that a test can
// move the whole program into a temporary home.
namespace kv {

// $XDG_DATA_HOME/Korvalen/ (with the trailing slash).
QString DataFolder();
// DataFolder() + "Data.kvd".
QString StorePathIn(const QString& dataFolder);
// $XDG_CONFIG_HOME/Ostrevane/Korvalen.conf: per-user values kept beside the store.
QString UserConfigFile();
// This user's folder for files that last one session: $XDG_RUNTIME_DIR when it is this
// user's own; otherwise a private folder "Korvalen-<uid>" in the temporary folder, so that
// users who share the temporary folder never share our files; when someone else holds that
// name, the private folder DataFolder() + "Runtime". Empty when none can be had.
QString RuntimeFolder();
// The running executable's full path.
QString ExecutablePath();

}  // namespace kv
