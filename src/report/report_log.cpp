/*
 * Defines lcReport, the category for website report messages.
 */
#include "report/report_log.h"

Q_LOGGING_CATEGORY(lcReport, "korvalen.report")
