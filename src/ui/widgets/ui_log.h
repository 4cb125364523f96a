#pragma once

#include <QLoggingCategory>

// Messages of the windows and widgets: what a user's click could not do.
Q_DECLARE_LOGGING_CATEGORY(lcUi)
