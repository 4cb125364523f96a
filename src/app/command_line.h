#pragma once

#include "platform/instance/instance_protocol.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace kv {

// What the program was started to do, read from its arguments.
struct CommandLine {
    enum class Action {
        Run,      // no arguments: run the program (or leave the running one be)
        Command,  // hand `request` to the running instance, starting it first if need be
        Help,     // print CommandLineHelp() and end
        Version,  // print CommandLineVersion() and end
        Invalid,  // print `error` and end with a failure
    };
    Action action = Action::Run;
    InstanceRequest request{};
    QString error{};
};

// `arguments` as main receives them, the program's name first.
CommandLine ParseCommandLine(const QStringList& arguments);
// The options with their descriptions, as --help prints them.
QString CommandLineHelp();
// The program's name and version, as --version prints them: "korvalen 1.00" and a line feed.
QString CommandLineVersion();

}  // namespace kv
