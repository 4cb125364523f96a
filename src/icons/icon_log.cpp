#include "icons/icon_log.h"

Q_LOGGING_CATEGORY(lcCaptureIcons, "korvalen.icons")
