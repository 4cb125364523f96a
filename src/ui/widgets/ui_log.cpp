/*
 * Defines the logging category that the windows and widgets log to.
 */
#include "ui/widgets/ui_log.h"

Q_LOGGING_CATEGORY(lcUi, "korvalen.ui")
