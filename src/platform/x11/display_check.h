#pragma once

#include <QString>

namespace kv {

// Whether the program can reach its display. Qt ends the process with a terse fatal error when
// it cannot connect; checking first lets the program explain what is missing.
[[nodiscard]] bool CheckDisplay(QString* error);

}  // namespace kv
