/*
 * Declares lcCapture, the logging category the capture link's warnings use.
 */
#pragma once

#include <QLoggingCategory>

namespace kv {

Q_DECLARE_LOGGING_CATEGORY(lcCapture)

}  // namespace kv
