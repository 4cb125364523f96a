/*
 * Starts the program. It answers command-line requests that need no window, checks for a display,
 * then builds the Qt application, the desktop services and the application object. It runs the
 * event loop until a termination signal or the program ends it.
 */
#include "app/application.h"
#include "app/command_line_client.h"
#include "app/desktop_services.h"
#include "app/strip_placement.h"
#include "platform/file_size_signal.h"
#include "platform/termination_signals.h"
#include "platform/x11/display_check.h"

#include <QApplication>

#include <cstdio>
#include <optional>

int main(int argc, char** argv) {
    kv::FailWritesPastFileSizeLimit();
    // A handled command line ends the program with its exit code before any display is needed.
    if (const std::optional<int> exitCode = kv::HandleCommandLine(argc, argv)) return *exitCode;
    kv::PrepareStripPlacement();
    QString error;
    if (!kv::CheckDisplay(&error)) {
        std::fprintf(stderr, "korvalen: %s\n", qPrintable(error));
        return 2;
    }
    QApplication qtApp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Korvalen"));
    QApplication::setQuitOnLastWindowClosed(false);

    // The desktop's services outlive the program's windows, which use them to the end.
    kv::DesktopServices desktop;
    kv::Application app(desktop.Platform());
    kv::TerminationSignals termination;
    QObject::connect(&termination, &kv::TerminationSignals::Received, &app,
                     &kv::Application::ExitProgram);
    return app.Run();
}
