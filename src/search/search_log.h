#pragma once

#include <QLoggingCategory>

// Messages about searches handed to the browser and the pages written for them.
Q_DECLARE_LOGGING_CATEGORY(lcSearch)
