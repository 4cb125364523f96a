#pragma once

#include <QString>

#include <optional>

namespace kv {

// The per-user flag that has the capture browser show its Quick Help balloon once. It lives in
// the per-user config file, not in the store, and two processes use it: the tray program loads
// and saves it with the other settings, the capture browser clears it once it has shown the
// balloon.
struct ShowHelpFlag {
    // Missing or empty means shown; exactly "1" too; any other text means not shown.
    bool show = true;
    // What the file holds when it is exactly what WriteShowHelpFlag writes.
    std::optional<bool> written;
};

ShowHelpFlag ReadShowHelpFlag(const QString& configFile);
// Writes "1" or "0"; false, logged, when the file could not be written.
[[nodiscard]] bool WriteShowHelpFlag(const QString& configFile, bool show);

}  // namespace kv
