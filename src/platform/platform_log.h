#pragma once

#include <QLoggingCategory>

// Messages about the desktop and the file system underneath the program (folders, locks,
// log-on start).
Q_DECLARE_LOGGING_CATEGORY(lcPlatform)
