#pragma once

#include "platform/instance/instance_protocol.h"

#include <QString>

#include <cstdio>
#include <optional>

namespace kv {

struct CommandClientOptions {
    // The running instance's socket and lock (SingleInstance's defaults in the program).
    QString socketPath;
    QString lockPath;
    // Held while this command imports into the store itself (SingleInstance's default).
    QString importLockPath;
    // What is started when no instance runs.
    QString program;
    // How long a running instance may take to answer, and a starting one to take commands.
    int answerTimeoutMs = 5000;
    int startTimeoutMs = 60000;
    // How long the running instance may take to read and store an import.
    int importTimeoutMs = 120000;
};

// Hands the request to the running instance, starting the program first when none runs.
// Gives the process's exit code: 0 when the instance carried it out, 1 otherwise, with the
// reason written to `errors`.
int RunInstanceCommand(const InstanceRequest& request, const CommandClientOptions& options,
                       std::FILE* errors);

// Has the import done by the one process that writes the store: the running instance when
// there is one; otherwise this process, holding the single-instance lock meanwhile (the
// program is not started for it: a machine set up by script may have no desktop). Prints the
// instance's lines to `output` and its problems to `errors`; gives the exit code (1 when
// nothing could be read or stored).
int RunImportCommand(const InstanceRequest& request, const CommandClientOptions& options,
                     std::FILE* output, std::FILE* errors);

// Does what main's arguments ask when they ask for more than running the program: prints the
// help or what is wrong with them, or hands a command to the running instance. Gives the exit
// code then; nothing when the program is to run as usual. Makes its own QCoreApplication, so
// call it before the program's own.
std::optional<int> HandleCommandLine(int argc, char** argv);

}  // namespace kv
