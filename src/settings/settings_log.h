#pragma once

#include <QLoggingCategory>

namespace kv {

// Failures of the settings' own files (the per-user config file).
Q_DECLARE_LOGGING_CATEGORY(lcSettings)

}  // namespace kv
