/*
 * Defines the logging category for web icon and icon file warnings.
 */
#include "icons/icon_log.h"

Q_LOGGING_CATEGORY(lcIcons, "korvalen.icons")
