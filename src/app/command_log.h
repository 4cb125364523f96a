#pragma once

#include <QLoggingCategory>

// Messages about the command line: commands handed to the running instance and their outcome.
Q_DECLARE_LOGGING_CATEGORY(lcCommand)
