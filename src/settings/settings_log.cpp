/*
 * Defines the logging category that failures of the settings' files are reported under.
 */
#include "settings/settings_log.h"

namespace kv {

Q_LOGGING_CATEGORY(lcSettings, "korvalen.settings")

}  // namespace kv
