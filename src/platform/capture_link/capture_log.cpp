/*
 * Defines lcCapture, logged under the "korvalen.capture" category name.
 */
#include "platform/capture_link/capture_log.h"

namespace kv {

Q_LOGGING_CATEGORY(lcCapture, "korvalen.capture")

}  // namespace kv
