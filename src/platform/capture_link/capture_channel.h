#pragma once

#include "platform/capture_link/capture_protocol.h"

#include <QByteArray>
#include <QObject>

class QLocalSocket;

namespace kv::capture {

// One end of the tray program's connection with the capture browser: sends messages and hands
// on each valid message it receives. A line that is too long or not a valid message ends the
// connection, since the other side is then not the program we started.
class CaptureChannel : public QObject {
    Q_OBJECT
public:
    // Takes ownership of the connected socket.
    explicit CaptureChannel(QLocalSocket* socket, QObject* parent = nullptr);
    ~CaptureChannel() override;

    [[nodiscard]] bool Send(const Message& message);
    bool IsConnected() const;
    // Hands on the messages that arrived but were not read yet.
    void ReadPending();

signals:
    void Received(const kv::capture::Message& message);
    // The connection ended, by either side or after a bad message.
    void Disconnected();

private:
    void ReadLines();
    void Drop(const char* reason);

    QLocalSocket* socket_;
    QByteArray pending_;
    bool dropped_ = false;
};

}  // namespace kv::capture
