#pragma once

#include <QLoggingCategory>

namespace kv {

// Failures of the engine store, its files and the pictures of its engines.
Q_DECLARE_LOGGING_CATEGORY(lcStore)

}  // namespace kv
