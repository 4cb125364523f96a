#include "app/application.h"
#include "platform/display_check.h"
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
    QObject::connect(&app, &kv::Application::ExitRequested, &qtApp, &QApplication::exit);
    kv::TerminationSignals termination;
    QObject::connect(&termination, &kv::TerminationSignals::Received, &app,
                     &kv::Application::ExitProgram);

    switch (app.Main()) {
        case kv::Application::StartResult::AlreadyRunning:
            return 0;
        case kv::Application::StartResult::Failed:
            return 1;
        case kv::Application::StartResult::Running:
            break;
    }
    return QApplication::exec();
}
