/*
 * Wraps a connected local socket as a line-based message channel: bytes from readyRead collect in
 * pending_, are split at line feeds and decoded, and each valid message is emitted as Received.
 * The first bad or overlong line, or the peer hanging up, marks the channel dropped and emits
 * Disconnected once. After that, reads stop and Send refuses.
 */
#include "platform/capture_link/capture_channel.h"

#include "platform/capture_link/capture_log.h"

#include <QLocalSocket>

namespace kv::capture {

CaptureChannel::CaptureChannel(QLocalSocket* socket, QObject* parent)
    : QObject(parent), socket_(socket) {
    // Makes the socket a child, so it is deleted with the channel.
    socket_->setParent(this);
    connect(socket_, &QLocalSocket::readyRead, this, &CaptureChannel::ReadLines);
    connect(socket_, &QLocalSocket::disconnected, this, [this] { Drop(nullptr); });
    // Bytes that arrived before the channel took the socket are read at once.
    if (socket_->bytesAvailable() > 0) ReadLines();
}

CaptureChannel::~CaptureChannel() {
    // Cuts the socket's signals to this object first, so nothing the socket emits while it is
    // destroyed as a child reaches ReadLines or Drop.
    socket_->disconnect(this);
}

bool CaptureChannel::Send(const Message& message) {
    if (!IsConnected()) {
        qCWarning(lcCapture) << "cannot send a message: the connection has ended";
        return false;
    }
    const QByteArray line = EncodeMessage(message);
    if (socket_->write(line) != line.size()) {
        qCWarning(lcCapture) << "cannot send a message:" << socket_->errorString();
        return false;
    }
    socket_->flush();
    return true;
}

bool CaptureChannel::IsConnected() const {
    return !dropped_ && socket_->state() == QLocalSocket::ConnectedState;
}

void CaptureChannel::ReadPending() {
    if (!dropped_) ReadLines();
}

void CaptureChannel::ReadLines() {
    while (!dropped_ && socket_->bytesAvailable() > 0) {
        // Reads only enough to bring pending_ to kMaxMessageBytes + 1 bytes. For example, with 4
        // MiB - 10 bytes pending the read takes at most 11, and a line still lacking its line feed
        // then trips the length check below.
        pending_ += socket_->read(kMaxMessageBytes + 1 - pending_.size());
        qsizetype end;
        while (!dropped_ && (end = pending_.indexOf('\n')) >= 0) {
            const QByteArray line = pending_.left(end);
            pending_.remove(0, end + 1);
            const std::optional<Message> message = DecodeMessage(line);
            if (!message) {
                Drop("a message that is not valid");
                return;
            }
            emit Received(*message);
        }
        if (pending_.size() > kMaxMessageBytes) {
            Drop("a message that is too long");
            return;
        }
    }
}

void CaptureChannel::Drop(const char* reason) {
    if (dropped_) return;
    dropped_ = true;
    if (reason) {
        qCWarning(lcCapture) << "closing the capture connection after" << reason;
        // Only a bad message aborts the socket; a peer hang-up (null reason) just marks the
        // channel dropped.
        socket_->abort();
    }
    emit Disconnected();
}

}  // namespace kv::capture
