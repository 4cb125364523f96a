/*
 * Defines the capture log category, "korvalen.capture".
 */
#include "capture/capture_log.h"

namespace kv {

Q_LOGGING_CATEGORY(lcCapture, "korvalen.capture")

}  // namespace kv
