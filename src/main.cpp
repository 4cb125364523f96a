#include "app/application.h"
#include "platform/x11/display_check.h"
#include "platform/termination_signals.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char** argv) {
    QString problem;
    if (!kv::CheckDisplay(&problem)) {
        std::fprintf(stderr, "korvalen: %s\n", qPrintable(problem));
        return 2;
    }
    QApplication qtApp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Korvalen"));
    QApplication::setQuitOnLastWindowClosed(false);

    kv::Application app;
    kv::TerminationSignals termination;
    QObject::connect(&termination, &kv::TerminationSignals::Received, &app,
                     &kv::Application::ExitProgram);
    return app.Run();
}
