#pragma once

#include <QLoggingCategory>

// Messages about website reports sent to the maker and how each one ended.
Q_DECLARE_LOGGING_CATEGORY(lcReport)
