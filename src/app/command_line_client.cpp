/*
 * Carries out a command-line request from a second start of the program: it prints help, version
 * or errors itself and hands every other command to the running instance over its local socket.
 * HandleCommandLine parses the arguments, builds the Qt application object the work needs and
 * takes one of two paths. RunInstanceCommand starts the program when nobody answers and polls
 * until the request is taken. RunImportCommand never starts it; instead it imports in this process
 * once it holds both the import lock and the instance lock.
 */
#include "app/command_line_client.h"

#include "app/command_line.h"
#include "app/command_line_import.h"
#include "app/command_log.h"
#include "platform/instance/instance_client.h"
#include "platform/paths.h"
#include "platform/single_instance.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QThread>

#include <memory>

namespace kv {
namespace {

// Pause between tries while waiting for an instance to come up.
constexpr int kRetryMs = 100;

// Every failure ends the process with 1; the text goes to `errors`, led by the program's name.
int Fail(std::FILE* errors, const QString& text) {
    // The user reads it on the terminal; the log keeps it for those who follow the program.
    qCDebug(lcCommand) << text;
    std::fprintf(errors, "korvalen: %s\n", qPrintable(text));
    return 1;
}

int Report(const InstanceAnswer& answer, std::FILE* errors) {
    // NoAnswer means something listened on the socket but gave no reply; the reason is in
    // answer.error.
    if (answer.status == InstanceAnswer::Status::NoAnswer) {
        return Fail(errors, QStringLiteral("Korvalen is running but %1.").arg(answer.error));
    }
    // An answered request can still be refused by the instance, which then says why.
    if (!answer.reply.ok) return Fail(errors, answer.reply.error);
    return 0;
}

// Starts the program on its own, as the desktop would; its messages still reach our terminal.
bool StartProgram(const QString& program, qint64* pid, QString* error) {
    QProcess process;
    process.setProgram(program);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    // Detached, the program outlives this command; `pid` lets the wait below see whether it has
    // ended.
    if (process.startDetached(pid)) return true;
    *error = process.errorString();
    return false;
}

}  // namespace

int RunInstanceCommand(const InstanceRequest& request, const CommandClientOptions& options,
                       std::FILE* errors) {
    // A running instance, answering or not, settles the outcome at once; only NoInstance leads to
    // starting the program.
    InstanceAnswer answer = AskInstance(options.socketPath, request, options.answerTimeoutMs);
    if (answer.status != InstanceAnswer::Status::NoInstance) return Report(answer, errors);

    qCDebug(lcCommand) << "No running instance; starting" << options.program;
    qint64 pid = 0;
    QString error;
    if (!StartProgram(options.program, &pid, &error)) {
        return Fail(errors,
                    QStringLiteral("Korvalen is not running and could not be started: ") + error);
    }
    // An instance that was already starting, rather than ours, may be the one that answers.
    const QDeadlineTimer deadline(options.startTimeoutMs);
    // With the default 60000 ms this makes at most 600 tries, 100 ms apart.
    while (!deadline.hasExpired()) {
        QThread::msleep(kRetryMs);
        answer = AskInstance(options.socketPath, request, options.answerTimeoutMs);
        if (answer.status != InstanceAnswer::Status::NoInstance) return Report(answer, errors);
        // Gives up early only when the started process is gone and nobody holds the instance lock.
        // If it ended because another instance holds the lock, that instance is left to answer.
        if (!ProcessAlive(pid) && !SingleInstance::IsHeld(options.lockPath)) {
            return Fail(errors, QStringLiteral("Korvalen was started but ended before it could "
                                               "take the command; see its messages above."));
        }
    }
    // In whole seconds: 60000 ms reads "60 seconds".
    return Fail(errors, QStringLiteral("Korvalen was started but did not take the command within "
                                       "%1 seconds.")
                            .arg(options.startTimeoutMs / 1000));
}

int RunImportCommand(const InstanceRequest& request, const CommandClientOptions& options,
                     std::FILE* output, std::FILE* errors) {
    // The request travels as one line. A line over kMaxInstanceLineBytes is refused before any
    // instance or lock is tried; many long file paths can make it that long.
    if (EncodeRequest(request).size() > kMaxInstanceLineBytes) {
        return Fail(errors, QStringLiteral("Too many files for one import; import them a few "
                                           "hundred at a time."));
    }
    // An instance that holds the lock but does not listen yet is starting: it will answer.
    const QDeadlineTimer deadline(options.startTimeoutMs);
    // Each pass asks the instance, then tries to import here, then waits. It leaves only with an
    // answer, an import done here, or the deadline.
    while (true) {
        const InstanceAnswer answer =
            AskInstance(options.socketPath, request, options.importTimeoutMs);
        // The instance's reply holds the lines this process would print itself, so both are
        // printed the same way.
        if (answer.status == InstanceAnswer::Status::Answered)
            return PrintImportReply(answer.reply, output, errors);
        if (answer.status == InstanceAnswer::Status::NoAnswer)
            return Fail(errors, QStringLiteral("Korvalen is running but %1.").arg(answer.error));
        // Taken before the instance lock and held as long: a program started meanwhile sees an
        // import, not an instance, and waits for it instead of ending as a second instance.
        SingleInstance importing(options.importLockPath);
        // Failing here means another command is importing; the loop waits for it to finish.
        if (importing.TryAcquire()) {
            SingleInstance lock(options.lockPath);
            // An instance starting while ImportIntoStore runs finds this lock taken.
            if (lock.TryAcquire()) {
                qCDebug(lcCommand) << "No running instance; importing into the store here";
                return ImportIntoStore(request, output, errors);
            }
        }
        // Checked after the locks were tried, so even a zero timeout makes one full attempt.
        if (deadline.hasExpired()) {
            return Fail(errors, QStringLiteral("Korvalen is starting but did not take the import "
                                               "within %1 seconds.")
                                    .arg(options.startTimeoutMs / 1000));
        }
        QThread::msleep(kRetryMs);
    }
}

std::optional<int> HandleCommandLine(int argc, char** argv) {
    QStringList arguments;
    // Arguments are decoded with the system's local 8-bit encoding, as the terminal passed them.
    for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    const CommandLine commandLine = ParseCommandLine(arguments);
    // Returns before any application object exists, so the program can make its own.
    if (commandLine.action == CommandLine::Action::Run) return std::nullopt;

    const bool import = commandLine.action == CommandLine::Action::Command &&
                        commandLine.request.command == InstanceRequest::Command::Import;
    // An import may draw the picture of engines without an icon; it shows no window, so it
    // needs no display.
    if (import) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Only an import gets a QGuiApplication, with the offscreen platform set just before; other
    // commands need only a QCoreApplication.
    std::unique_ptr<QCoreApplication> core = import
                                                 ? std::make_unique<QGuiApplication>(argc, argv)
                                                 : std::make_unique<QCoreApplication>(argc, argv);
    switch (commandLine.action) {
        case CommandLine::Action::Help:
            std::fputs(qPrintable(CommandLineHelp()), stdout);
            return 0;
        case CommandLine::Action::Version:
            std::fputs(qPrintable(CommandLineVersion()), stdout);
            return 0;
        // Exit code 2 marks wrong arguments, apart from 1 for a command that failed.
        case CommandLine::Action::Invalid:
            std::fprintf(stderr, "korvalen: %s\nTry korvalen --help.\n",
                         qPrintable(commandLine.error));
            return 2;
        case CommandLine::Action::Command:
        // Run already returned above; it is listed so that the switch names every action.
        case CommandLine::Action::Run:
            break;
    }
    // Paths come from SingleInstance's defaults, and the program started is this very executable;
    // the timeouts keep their defaults.
    CommandClientOptions options;
    options.socketPath = SingleInstance::DefaultSocketPath();
    options.lockPath = SingleInstance::DefaultLockPath();
    options.importLockPath = SingleInstance::DefaultImportLockPath();
    options.program = ExecutablePath();
    if (import) return RunImportCommand(commandLine.request, options, stdout, stderr);
    return RunInstanceCommand(commandLine.request, options, stderr);
}

}  // namespace kv
