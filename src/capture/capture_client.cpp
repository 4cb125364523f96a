/*
 * Joins the capture window to the tray program's channel. The constructor gives the window
 * callbacks that send saves, reports and help requests over the channel, or tell the user when
 * they cannot. Connect opens the local socket, wraps it in a channel and greets with the token,
 * and Receive turns each incoming message into a window call. The closing_ flag is shared by the
 * Quit message, the window's Closed signal and the channel's disconnect, so that once an ending
 * has begun the later ones do not emit Finished again.
 */
#include "capture/capture_client.h"

#include "capture/frm_web_browser.h"
#include "platform/capture_link/capture_channel.h"
#include "platform/capture_link/capture_log.h"

#include <QLocalSocket>

namespace kv {

using capture::Message;
using capture::MessageType;

namespace {
constexpr int kConnectTimeoutMs = 10000;
}

CaptureClient::CaptureClient(frmWebBrowser& window, QObject* parent)
    : QObject(parent), window_(window) {
    // Before Connect succeeds, or once the channel is gone (channel_ is a QPointer), the window is
    // told the save failed.
    window_.SetStorer([this](const Message& save) { return channel_ && channel_->Send(save); });
    window_.SetReporter([this](const QString& address) {
        if (channel_ && channel_->Send({.type = MessageType::Report, .text = address})) return;
        qCWarning(lcCapture) << "the report of" << address << "did not reach Korvalen";
        window_.ShowStatus(
            QStringLiteral("The report could not be sent: Korvalen is not "
                           "connected to this window any more."));
    });
    window_.SetHelper([this] {
        if (channel_ && channel_->Send({.type = MessageType::Help})) return;
        qCWarning(lcCapture) << "the request for help did not reach Korvalen";
        window_.ShowStatus(
            QStringLiteral("Help cannot be shown: Korvalen is not connected to this window any "
                           "more."));
    });
    connect(&window_, &frmWebBrowser::Closed, this, [this] {
        // Closed by the end of this program: the tray program asked for it, or has gone.
        if (closing_) return;
        // The process waits, hidden, until the tray program asks for another window or for
        // its end. Without the tray program it has nothing to wait for.
        if (channel_ && channel_->Send({.type = MessageType::Closed})) return;
        // The Closed message could not be sent, so nothing would ever ask this process to end: it
        // ends now with code 0, marked as closing so a later disconnect adds no second Finished.
        closing_ = true;
        emit Finished(0);
    });
}

bool CaptureClient::Connect(const QString& socketPath, const QString& token) {
    if (socketPath.isEmpty()) {
        qCCritical(lcCapture) << "korvalen-capture is started by Korvalen itself, not by hand";
        return false;
    }
    // The socket is a child of this client and is deleted at once if it cannot connect, so
    // channel_ stays null and the window's callbacks take their failure paths.
    auto* socket = new QLocalSocket(this);
    socket->connectToServer(socketPath);
    if (!socket->waitForConnected(kConnectTimeoutMs)) {
        qCCritical(lcCapture) << "cannot reach the tray program at" << socketPath
                              << socket->errorString();
        delete socket;
        return false;
    }
    channel_ = new capture::CaptureChannel(socket, this);
    connect(channel_, &capture::CaptureChannel::Received, this, &CaptureClient::Receive);
    connect(channel_, &capture::CaptureChannel::Disconnected, this, [this] {
        // After Quit, or after a failed Closed, the tray program dropping the socket is expected
        // and ends nothing more.
        if (closing_) return;
        // Without the tray program nothing captured could be stored.
        qCWarning(lcCapture) << "the tray program went away; closing the capture browser";
        closing_ = true;
        emit Finished(1);
    });
    // Connect succeeds only if the Hello with the token went out.
    return channel_->Send({.type = MessageType::Hello, .token = token});
}

void CaptureClient::Receive(const Message& message) {
    switch (message.type) {
        case MessageType::Add:
            window_.AddEngine();
            break;
        case MessageType::Edit:
            window_.EditEngine(message.id, message.name, message.data2, message.icon);
            break;
        case MessageType::Status:
            window_.ShowStatus(message.text);
            break;
        case MessageType::Saved:
            window_.Stored(message.ok, message.text);
            break;
        case MessageType::Quit:
            // Set before the emit: main's Finished handler closes the window, and the Closed
            // handler then returns early instead of sending Closed.
            closing_ = true;
            emit Finished(0);
            break;
        // Messages such as Hello, Report, Help and Closed go only from this side to the tray
        // program.
        default:
            qCWarning(lcCapture) << "the tray program sent a message meant for it";
            break;
    }
}

}  // namespace kv
