/*
 * Serves one accepted client of the instance socket with recv and send on a non-blocking
 * descriptor, driven by socket notifiers. Control runs Serve, Read until a line, an end, an error
 * or too many bytes, the handler, Reply, Write until pending_ is drained or the peer is gone, then
 * Finish, which closes the descriptor and schedules deletion. One timer bounds first the wait for
 * the request and then the writing of the reply, and its handler tells the two phases apart by
 * whether pending_ holds bytes.
 */
#include "platform/instance/instance_connection.h"

#include "platform/platform_log.h"

#include <QPointer>
#include <QSocketNotifier>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <optional>
#include <utility>

namespace kv {
namespace {

// Reads in pieces this size; the line reader stops a line past its limit.
constexpr qsizetype kReadPieceBytes = 4096;

}  // namespace

InstanceConnection::InstanceConnection(int descriptor, int timeoutMs, QObject* parent)
    : QObject(parent), descriptor_(descriptor) {
    // Non-blocking mode lets recv and send report EAGAIN instead of stalling the event loop; a
    // failure here is only logged.
    const int flags = ::fcntl(descriptor_, F_GETFL);
    if (flags == -1 || ::fcntl(descriptor_, F_SETFL, flags | O_NONBLOCK) == -1) {
        qCWarning(lcPlatform, "Cannot make a command connection non-blocking: %s",
                  std::strerror(errno));
    }
    timeout_.setSingleShot(true);
    timeout_.setInterval(timeoutMs);
    connect(&timeout_, &QTimer::timeout, this, [this] {
        // Bytes in pending_ mean the reply is being written, so the peer is not reading and the
        // connection just ends.
        if (!pending_.isEmpty()) {
            qCWarning(lcPlatform) << "A command connection did not take its reply in time";
            Finish();
            return;
        }
        qCWarning(lcPlatform) << "A command connection sent no complete request in time";
        // A 5000 ms time-out reads "within 5 seconds".
        Reply({false, QStringLiteral("No complete command came within %1 seconds.")
                          .arg(timeout_.interval() / 1000.0)});
    });
}

InstanceConnection::~InstanceConnection() {
    if (descriptor_ >= 0) ::close(descriptor_);
}

void InstanceConnection::Serve(Handler handler) {
    // The handler is stored before the first Read, which may already find a whole request and call
    // it.
    handler_ = std::move(handler);
    readable_ = new QSocketNotifier(descriptor_, QSocketNotifier::Read, this);
    connect(readable_, &QSocketNotifier::activated, this, &InstanceConnection::Read);
    timeout_.start();
    // The request is often there already.
    Read();
}

void InstanceConnection::AnswerAtOnce(const InstanceReply& reply) {
    // The timer also bounds writing this reply.
    timeout_.start();
    Reply(reply);
}

void InstanceConnection::Read() {
    // The notifier may still fire after a reply has started or the connection ended; such wake-ups
    // are ignored.
    if (finished_ || !pending_.isEmpty()) return;
    bool ended = false;
    // Keeps reading until the reader has a full line or has passed its limit, or the socket has
    // nothing more for now.
    while (reader_.Current() == InstanceLineReader::State::Incomplete) {
        char piece[kReadPieceBytes];
        const ssize_t got = ::recv(descriptor_, piece, sizeof piece, 0);
        if (got > 0) {
            reader_.Add(QByteArray(piece, static_cast<qsizetype>(got)));
            continue;
        }
        if (got < 0 && errno == EINTR) continue;
        // Nothing more for now; the read notifier calls Read again when bytes arrive, and the
        // reader keeps what it has.
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
        if (got < 0) {
            qCWarning(lcPlatform, "Reading a command connection failed: %s", std::strerror(errno));
            Finish();
            return;
        }
        // recv returned 0: the peer shut down its sending side, but its receiving side may still
        // take the error reply.
        ended = true;
        break;
    }
    if (ended) {
        qCWarning(lcPlatform) << "A command connection ended without a complete request";
        Reply({false, QStringLiteral("The command ended without a line feed.")});
        return;
    }
    if (reader_.Current() == InstanceLineReader::State::TooLong) {
        qCWarning(lcPlatform) << "Refusing a command longer than" << kMaxInstanceLineBytes
                              << "bytes";
        Reply({false, QStringLiteral("The command is too long.")});
        return;
    }
    QString error;
    // The line arrives without its line feed, as the reader strips it.
    const std::optional<InstanceRequest> request = DecodeRequest(reader_.Line(), &error);
    if (!request) {
        qCWarning(lcPlatform) << "Refusing a command that is not valid:" << error;
        Reply({false, QStringLiteral("The command is not valid: ") + error + '.'});
        return;
    }
    // The handler may open a window and wait in an event loop of its own: the time-out must not
    // end the connection meanwhile, and the connection must not read again.
    timeout_.stop();
    readable_->setEnabled(false);
    // Watches whether the connection was deleted while the handler ran, so nothing touches it
    // afterwards.
    const QPointer<InstanceConnection> alive(this);
    const InstanceReply reply = handler_(*request);
    if (!alive) return;
    // Restarted so that writing the reply is bounded too.
    timeout_.start();
    Reply(reply);
}

void InstanceConnection::Reply(const InstanceReply& reply) {
    if (finished_) return;
    if (readable_) readable_->setEnabled(false);
    // What the peer still sends is of no use; the line reader lets go of what it held.
    reader_ = InstanceLineReader();
    // Replacing pending_ makes a time-out from here on count as the writing phase.
    pending_ = EncodeReply(reply);
    Write();
}

void InstanceConnection::Write() {
    // A partial send drops just the bytes sent: with 300 bytes pending and 200 sent, 100 stay for
    // the next round.
    while (!pending_.isEmpty()) {
        const ssize_t sent = ::send(descriptor_, pending_.constData(),
                                    static_cast<size_t>(pending_.size()), MSG_NOSIGNAL);
        if (sent >= 0) {
            pending_.remove(0, static_cast<qsizetype>(sent));
            continue;
        }
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            // The write notifier is made once, on the first EAGAIN, and re-enabled on later ones.
            if (!writable_) {
                writable_ = new QSocketNotifier(descriptor_, QSocketNotifier::Write, this);
                connect(writable_, &QSocketNotifier::activated, this, &InstanceConnection::Write);
            }
            writable_->setEnabled(true);
            return;
        }
        // The peer went away: nobody is left to tell.
        qCInfo(lcPlatform, "A command connection closed before its reply: %s",
               std::strerror(errno));
        break;
    }
    // Reached when the whole reply is sent or the peer is gone.
    Finish();
}

void InstanceConnection::Finish() {
    // Finish can be reached from the timer, a read error and Write; only the first call acts.
    if (finished_) return;
    finished_ = true;
    timeout_.stop();
    if (readable_) readable_->setEnabled(false);
    if (writable_) writable_->setEnabled(false);
    ::shutdown(descriptor_, SHUT_RDWR);
    ::close(descriptor_);
    // -1 keeps the destructor from closing the descriptor a second time.
    descriptor_ = -1;
    pending_ = QByteArray();
    emit Finished();
    // deleteLater lets the slot that called Finish return before the object goes away.
    deleteLater();
}

}  // namespace kv
