#include "capture/capture_client.h"
#include "capture/engine_flags.h"
#include "capture/engine_network.h"
#include "capture/frm_web_browser.h"
#include "platform/capture_link/capture_log.h"
#include "platform/capture_link/capture_protocol.h"
#include "platform/file_size_signal.h"

#include <QApplication>
#include <QTimer>

#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
// The web engine, built without the sanitizer, frees some objects through a base of another
// size; that is its own affair, not a fault of ours.
extern "C" const char* __asan_default_options() {
    return "new_delete_type_mismatch=0";
}
#endif

// The capture browser, started by the tray program while its search manager is open, or when the
// user adds or edits a search. It waits hidden with its web engine running until it is asked
// for a window.
int main(int argc, char** argv) {
    kv::FailWritesPastFileSizeLimit();
    // The web engine's sandbox cannot run as root, and the engine refuses to start without it
    // unless told so.
    if (::geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX")) {
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        qCInfo(kv::lcCapture) << "korvalen-capture runs as root: the page sandbox is off";
    }
    // The window waits with a blank page and opens the next page into it. Chromium keeps the
    // previous page on the screen until the new one paints text or a picture, or half a second
    // has passed: a page of plain colour, or one that draws late, stayed blank that long after
    // it had loaded. The user sees the page as it paints instead.
    QStringList flags = kv::engine_flags::Split(qEnvironmentVariable("QTWEBENGINE_CHROMIUM_FLAGS"));
    kv::engine_flags::DisableFeature(flags, QStringLiteral("PaintHolding"));
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", kv::engine_flags::Join(flags).toLocal8Bit());
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Korvalen"));
    QApplication::setQuitOnLastWindowClosed(false);

    // Before the window's page starts the engine, which reads its flags once.
    kv::EngineNetwork network;
    kv::frmWebBrowser window;
    kv::CaptureClient client(window);
    QObject::connect(&client, &kv::CaptureClient::Finished, &app, [&window](int exitCode) {
        window.SetExiting(true);
        // An open window closes as the user would close it, keeping its list and place.
        if (window.isVisible()) window.close();
        window.hide();
        // Leaves the loop once the message that ended the window has gone out.
        QTimer::singleShot(0, [exitCode] { QCoreApplication::exit(exitCode); });
    });
    if (!client.Connect(qEnvironmentVariable(kv::capture::kSocketVariable),
                        qEnvironmentVariable(kv::capture::kTokenVariable)))
        return 2;
    return app.exec();
}
