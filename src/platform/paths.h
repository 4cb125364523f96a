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
// $XDG_RUNTIME_DIR, or the temporary folder when the session has none.
QString RuntimeFolder();
// The running executable's full path.
QString ExecutablePath();

}  // namespace kv
