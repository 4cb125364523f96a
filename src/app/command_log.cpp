/*
 * Defines the logging category for command-line messages, named korvalen.command.
 */
#include "app/command_log.h"

Q_LOGGING_CATEGORY(lcCommand, "korvalen.command")
