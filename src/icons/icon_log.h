#pragma once

#include <QLoggingCategory>

// Web icon lookups, downloads and icon files of the capture browser.
Q_DECLARE_LOGGING_CATEGORY(lcIcons)
