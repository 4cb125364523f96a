#pragma once

#include "platform/capture_link/capture_protocol.h"

#include <QObject>
#include <QPointer>
#include <QString>

class QLocalSocket;

namespace kv {

class frmWebBrowser;

namespace capture {
class CaptureChannel;
}

// The capture process's side of the connection: connects to the tray program, presents the
// token it was given, and drives the window with the tray program's requests. A closed window
// waits, hidden, for the next request; the process ends when the tray program asks it to or
// goes away.
class CaptureClient : public QObject {
    Q_OBJECT
public:
    explicit CaptureClient(frmWebBrowser& window, QObject* parent = nullptr);

    // Connects to the socket and token from the environment; false (logged) when it cannot.
    [[nodiscard]] bool Connect(const QString& socketPath, const QString& token);

signals:
    // The process should end, with this exit code.
    void Finished(int exitCode);

private:
    void Receive(const capture::Message& message);

    frmWebBrowser& window_;
    QPointer<capture::CaptureChannel> channel_;
    bool closing_ = false;
};

}  // namespace kv
