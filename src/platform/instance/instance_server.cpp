/*
 * Takes command connections from later starts of the program on a Unix socket. Listen puts the
 * socket in place by a rename, and a QSocketNotifier on it calls AcceptPending to drain the queue.
 * Accept then checks each peer's user and the live count before an InstanceConnection serves the
 * request. Running out of descriptors pauses accepting through resume_, and Close undoes Listen
 * and removes the socket file.
 */
#include "platform/instance/instance_server.h"

#include "platform/platform_log.h"

#include "platform/instance/instance_connection.h"

#include <QFile>
#include <QSocketNotifier>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <functional>
#include <utility>

namespace kv {

// Reads the peer's credentials with SO_PEERCRED, which the kernel records when the connection is
// made; a failed or short read gives -1.
long long PeerUserId(qintptr socketDescriptor) {
    struct ucred credentials {};
    socklen_t length = sizeof credentials;
    if (::getsockopt(static_cast<int>(socketDescriptor), SOL_SOCKET, SO_PEERCRED, &credentials,
                     &length) != 0 ||
        length != sizeof credentials) {
        qCWarning(lcPlatform, "Cannot tell who connected to the instance socket: %s",
                  std::strerror(errno));
        return -1;
    }
    return credentials.uid;
}

namespace {

// How long accepting pauses when the process has no descriptor left for a connection.
constexpr int kOutOfDescriptorsPauseMs = 100;

}  // namespace

InstanceServer::InstanceServer(Handler handler, QObject* parent)
    : QObject(parent),
      handler_(std::move(handler)),
      admittedUser_(static_cast<long long>(::geteuid())) {
    resume_.setSingleShot(true);
    resume_.setInterval(kOutOfDescriptorsPauseMs);
    // Switches the notifier back on after an out-of-descriptors pause and tries again at once
    // rather than waiting for it to fire.
    connect(&resume_, &QTimer::timeout, this, [this] {
        if (incoming_) incoming_->setEnabled(true);
        AcceptPending();
    });
}

InstanceServer::~InstanceServer() {
    Close();
}

// Reads errno, so it must run right after the failing call; it returns false so callers can pass
// it on as their own result.
bool InstanceServer::Fail(const char* doing, const QString& path) {
    error_ = QStringLiteral("%1 %2: %3")
                 .arg(QLatin1String(doing), path, QString::fromLocal8Bit(std::strerror(errno)));
    return false;
}

bool InstanceServer::Listen(const QString& path) {
    Close();
    error_.clear();
    // Made under a name of its own beside `path`, given the owner's rights alone, and then
    // renamed over `path`: the socket is never reachable with looser rights, and a socket file
    // left by an instance that died is replaced in one step. The name is short, so that it
    // fits wherever `path` fits.
    const QByteArray target = QFile::encodeName(path);
    // For /run/user/1000/Korvalen.socket and process 4242 this gives /run/user/1000/.kvs4242, in
    // the same folder, so the rename stays within one file system.
    const QByteArray made =
        target.left(target.lastIndexOf('/') + 1) + ".kvs" + QByteArray::number(qint64(::getpid()));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path needs room for the terminating zero too, hence >=; the memcpy below copies size()+1
    // bytes to include it.
    if (qMax(target.size(), made.size()) >= qsizetype(sizeof address.sun_path)) {
        errno = ENAMETOOLONG;
        const bool failed = Fail("Cannot listen at", path);
        qCWarning(lcPlatform) << "Cannot listen for commands:" << error_;
        return failed;
    }
    std::memcpy(address.sun_path, made.constData(), size_t(made.size()) + 1);
    bool listening = false;
    listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (listener_ < 0) {
        listening = Fail("Cannot make a socket for", path);
    } else if (::unlink(made.constData()) != 0 && errno != ENOENT) {
        listening = Fail("Cannot remove", QFile::decodeName(made));
    } else if (::bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof address) !=
               0) {
        listening = Fail("Cannot bind", QFile::decodeName(made));
    } else if (::chmod(made.constData(), S_IRWXU) != 0) {
        listening = Fail("Cannot set the rights of", QFile::decodeName(made));
    } else if (::listen(listener_, kListenBacklog) != 0) {
        listening = Fail("Cannot listen at", QFile::decodeName(made));
    } else if (::rename(made.constData(), target.constData()) != 0) {
        listening = Fail("Cannot rename the socket to", path);
    } else {
        listening = true;
    }
    if (!listening) {
        qCWarning(lcPlatform) << "Cannot listen for commands:" << error_
                              << "; korvalen --toggle and --search will not reach this instance";
        if (listener_ >= 0) ::close(listener_);
        listener_ = -1;
        ::unlink(made.constData());
        return false;
    }
    path_ = path;
    incoming_ = new QSocketNotifier(listener_, QSocketNotifier::Read, this);
    connect(incoming_, &QSocketNotifier::activated, this, &InstanceServer::AcceptPending);
    return true;
}

QString InstanceServer::ErrorString() const {
    return error_;
}

void InstanceServer::Close() {
    resume_.stop();
    // The timer stops so it cannot re-enable accepting after Close, and the notifier goes before
    // its descriptor is closed.
    delete incoming_;
    incoming_ = nullptr;
    if (listener_ < 0) return;
    ::close(listener_);
    listener_ = -1;
    // The file goes with the socket, so a later start finds no instance rather than a dead one.
    ::unlink(QFile::encodeName(path_).constData());
    path_.clear();
}

void InstanceServer::AcceptPending() {
    while (listener_ >= 0) {
        const int descriptor = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (descriptor >= 0) {
            Accept(descriptor);
            continue;
        }
        if (errno == EINTR || errno == ECONNABORTED) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return;
        if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
            // The connection stays queued; try again once others have ended.
            qCWarning(lcPlatform, "Cannot take a command connection now: %s", std::strerror(errno));
            // The queued connection keeps the socket readable, so the notifier would fire again
            // and again; it stays off until resume_ fires kOutOfDescriptorsPauseMs later.
            if (incoming_) incoming_->setEnabled(false);
            resume_.start();
            return;
        }
        qCWarning(lcPlatform, "Taking a command connection failed: %s", std::strerror(errno));
        return;
    }
}

void InstanceServer::Accept(int descriptor) {
    const long long peer = PeerUserId(descriptor);
    // A peer that cannot be identified gives -1, which does not match a user ID taken from
    // geteuid.
    if (peer != admittedUser_) {
        qCWarning(lcPlatform) << "Refusing a command connection from user" << peer;
        ::close(descriptor);
        return;
    }
    auto* connection = new InstanceConnection(descriptor, timeoutMs_, this);
    // Counted before the limit check: the 129th live connection sees live_ at 129 and gets the
    // busy reply. Each connection, served or turned away, lowers live_ again when it emits
    // Finished.
    ++live_;
    connect(connection, &InstanceConnection::Finished, this, [this] { --live_; });
    if (live_ > kMaxConnections) {
        qCWarning(lcPlatform) << "Turning a command connection away:" << kMaxConnections
                              << "are being served";
        connection->AnswerAtOnce(
            {false, QStringLiteral("Korvalen is busy with other commands; try again.")});
        return;
    }
    connection->Serve(handler_);
}

}  // namespace kv
