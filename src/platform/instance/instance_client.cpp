/*
 * Client side of the instance socket: connects, writes one encoded request and reads one reply
 * line through an InstanceLineReader. A single deadline is shared by every blocking wait, so the
 * whole exchange stays within timeoutMs rather than timeoutMs per step, and each outcome maps to
 * one of InstanceAnswer's three statuses.
 */
#include "platform/instance/instance_client.h"

#include "platform/platform_log.h"

#include <QDeadlineTimer>
#include <QLocalSocket>

namespace kv {
namespace {

InstanceAnswer NoAnswer(const QString& error) {
    return {InstanceAnswer::Status::NoAnswer, {}, error};
}

}  // namespace

InstanceAnswer AskInstance(const QString& socketPath, const InstanceRequest& request,
                           int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs);
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(static_cast<int>(deadline.remainingTime()))) {
        const QLocalSocket::LocalSocketError error = socket.error();
        if (error == QLocalSocket::ServerNotFoundError ||
            error == QLocalSocket::ConnectionRefusedError) {
            // A default answer has status NoInstance; these two errors mean nothing accepts
            // connections at the path.
            return {};
        }
        return NoAnswer(QStringLiteral("cannot be reached (%1)").arg(socket.errorString()));
    }
    socket.write(EncodeRequest(request));
    if (!socket.waitForBytesWritten(static_cast<int>(deadline.remainingTime()))) {
        return NoAnswer(
            QStringLiteral("the command could not be sent (%1)").arg(socket.errorString()));
    }
    InstanceLineReader reader(kMaxInstanceReplyBytes);
    while (reader.Current() == InstanceLineReader::State::Incomplete) {
        // Bytes already buffered are read before waiting, since waitForReadyRead waits for data
        // beyond what the socket already holds.
        if (socket.bytesAvailable() == 0 &&
            !socket.waitForReadyRead(static_cast<int>(deadline.remainingTime()))) {
            // waitForReadyRead fails both on time-out and on a closed connection; the deadline
            // tells which happened.
            if (deadline.hasExpired()) {
                return NoAnswer(
                    QStringLiteral("did not answer within %1 seconds").arg(timeoutMs / 1000.0));
            }
            return NoAnswer(QStringLiteral("closed the connection without an answer"));
        }
        // Reading one byte beyond the limit lets a single read already carry a line past it.
        reader.Add(socket.read(kMaxInstanceReplyBytes + 1));
    }
    const std::optional<InstanceReply> reply =
        reader.Current() == InstanceLineReader::State::Complete ? DecodeReply(reader.Line())
                                                                : std::nullopt;
    if (!reply) {
        qCWarning(lcPlatform) << "The running instance's answer is not valid";
        return NoAnswer(QStringLiteral("gave an answer that is not valid"));
    }
    return {InstanceAnswer::Status::Answered, *reply, {}};
}

}  // namespace kv
