/*
 * Defines the logging category that search messages are written under.
 */
#include "search/search_log.h"

Q_LOGGING_CATEGORY(lcSearch, "korvalen.search")
