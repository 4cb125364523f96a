/*
 * Relays one connection from the web engine through the capture proxy. ReadClient gathers the
 * request's header and TakeRequestHead parses it, maps its host through the HostRules and opens
 * the site's socket. SiteConnected then sends the held bytes, and Relay moves data both ways from
 * the sockets' signals. state_ steps from ReadingRequest through Connecting to Relaying, or to
 * Ending on a refusal or a cut, and each handler checks it, so a signal that comes late does
 * nothing. A plain request and its answer are rewritten without hop headers and with "Connection:
 * close"; a tunnel passes its bytes unchanged after the 200 line. MaybeEnded emits Ended once both
 * sockets are down.
 */
#include "capture/proxy_connection.h"

#include "platform/capture_link/capture_log.h"

#include <QHostAddress>
#include <QNetworkProxy>
#include <QTcpSocket>

namespace kv {
namespace {

// A request's or an answer's header beyond this is no header the engine or a site sends.
constexpr qsizetype kMaxHead = 64 * 1024;
// How much one side may have waiting to be written before the other is no longer read; the
// sockets' own buffers are bounded as well, so a slow reader slows its writer down.
constexpr qint64 kMaxPending = 1024 * 1024;
// The most moved per read in Relay's loop, so the pending limit is checked again after each 64
// KiB.
constexpr qint64 kChunk = 64 * 1024;

// The headers that belong to one hop, which the proxy sets itself.
bool IsHopHeader(const QByteArray& line) {
    // A line with no colon, or one that starts with one, is no header and is kept. The name is
    // trimmed and lowered before the compare, so "Keep-Alive :" matches as well.
    const qsizetype colon = line.indexOf(':');
    if (colon <= 0) return false;
    const QByteArray name = line.left(colon).trimmed().toLower();
    return name == "connection" || name == "proxy-connection" || name == "keep-alive" ||
           name == "proxy-authorization";
}

// A host in lower case and its port. ParseAuthority never returns one with an empty host or with
// port 0.
struct Authority {
    QString host;
    quint16 port = 0;
};

// "host", "host:port", "[v6]" or "[v6]:port".
std::optional<Authority> ParseAuthority(const QByteArray& text, quint16 defaultPort) {
    // An empty text is refused, and so is any text with user info ("user@host").
    if (text.isEmpty() || text.contains('@')) return std::nullopt;
    QByteArray host = text;
    QByteArray port;
    // In brackets the host is all that lies between them, colons included. After "]" only ":port"
    // may follow, so "[::1]x" is refused.
    if (text.startsWith('[')) {
        const qsizetype close = text.indexOf(']');
        if (close < 0) return std::nullopt;
        host = text.mid(1, close - 1);
        const QByteArray rest = text.mid(close + 1);
        if (!rest.isEmpty()) {
            if (!rest.startsWith(':')) return std::nullopt;
            port = rest.mid(1);
        }
    } else if (const qsizetype colon = text.lastIndexOf(':'); colon >= 0) {
        host = text.left(colon);
        port = text.mid(colon + 1);
    }
    // The default port stands unless one is given. CONNECT passes 0 as its default, so a tunnel
    // target without a port is refused by the final check.
    Authority authority{QString::fromLatin1(host).toLower(), defaultPort};
    if (!port.isEmpty()) {
        bool ok = false;
        const uint number = port.toUInt(&ok);
        // A port that is not a number, is 0 or is above 65535 refuses the whole authority. "host:"
        // leaves the port text empty, so the default holds.
        if (!ok || number == 0 || number > 65535) return std::nullopt;
        authority.port = static_cast<quint16>(number);
    }
    if (authority.host.isEmpty() || authority.port == 0) return std::nullopt;
    return authority;
}

// Names are not resolved: only "localhost" and a literal loopback address, v4 or v6, count.
bool IsLoopback(const QString& host) {
    const QHostAddress address(host);
    return host == u"localhost" || (!address.isNull() && address.isLoopback());
}

}  // namespace

// The connection owns the client socket from here on. Bounding its read buffer lets unread data
// back up towards the engine instead of piling up in memory.
ProxyConnection::ProxyConnection(QTcpSocket* client, const HostRules& rules, quint16 ownPort,
                                 QObject* parent)
    : QObject(parent), client_(client), rules_(rules), ownPort_(ownPort) {
    client_->setParent(this);
    client_->setReadBufferSize(kMaxPending);
    connect(client_, &QTcpSocket::readyRead, this, &ProxyConnection::ReadClient);
    // Each write the engine drains frees room, so more of the site's data can move.
    connect(client_, &QTcpSocket::bytesWritten, this, [this] { Relay(site_, client_); });
    connect(client_, &QTcpSocket::disconnected, this, [this] {
        // The engine has closed the connection: so does the site's side, once it has what the
        // engine sent last.
        if (site_ && state_ == State::Relaying) {
            // While relaying, the engine's last bytes still go to the site, and the site's side
            // then closes gracefully so that what is queued is still sent.
            Relay(client_, site_);
            site_->disconnectFromHost();
        } else if (site_) {
            // Before relaying there is nothing to hand over. The site's signals are cut first so
            // its abort cannot reach SiteFailed or the other handlers.
            disconnect(site_, nullptr, this, nullptr);
            site_->abort();
        }
        // Outside relaying, Ending lets MaybeEnded count the site as gone. While relaying, the
        // site's own disconnected signal finishes the connection once its queued bytes are out.
        if (state_ != State::Relaying) state_ = State::Ending;
        MaybeEnded();
    });
}

// Aborts both sockets with their signals cut, so nothing calls back into an object being
// destroyed; Ended is not emitted from here.
ProxyConnection::~ProxyConnection() {
    Cut();
}

// Signals are disconnected before each abort, so the abort's error and disconnected signals run no
// handler. A caller that wants Ended must call MaybeEnded itself, as Relay does.
void ProxyConnection::Cut() {
    state_ = State::Ending;
    for (QTcpSocket* socket : {client_, site_}) {
        if (!socket) continue;
        disconnect(socket, nullptr, this, nullptr);
        socket->abort();
    }
}

void ProxyConnection::ReadClient() {
    // Once relaying, the engine's bytes go straight on to the site.
    if (state_ == State::Relaying) {
        Relay(client_, site_);
        return;
    }
    // Once the request is read, the rest stays in the socket until the site is connected.
    if (state_ != State::ReadingRequest) return;
    // Reads no more than kMaxHead + 4 bytes in all: room for the largest header and its blank
    // line, so a header that just fits is still found. Example: with 65000 bytes held, at most 536
    // more are read, and the rest stays in the socket.
    head_ += client_->read(kMaxHead + 4 - head_.size());
    // TakeRequestHead is true whenever it refused or moved on, so this fires only while still
    // waiting for a complete header, once more than kMaxHead bytes are held.
    if (!TakeRequestHead() && state_ == State::ReadingRequest && head_.size() > kMaxHead)
        Refuse("431 Request Header Fields Too Large", "The request's header is too large.");
}

// False only while the header is incomplete. True once it has refused the request or started the
// site's connection, so the caller knows head_ has been dealt with.
bool ProxyConnection::TakeRequestHead() {
    const qsizetype end = head_.indexOf("\r\n\r\n");
    if (end < 0) return false;
    // Lines are split at "\n" and trimmed, which also drops each "\r". The request line must be
    // three words whose version starts with "HTTP/1.".
    QList<QByteArray> lines = head_.left(end).split('\n');
    for (QByteArray& line : lines) line = line.trimmed();
    const QList<QByteArray> request = lines.first().split(' ');
    if (request.size() != 3 || !request.at(2).startsWith("HTTP/1.")) {
        Refuse("400 Bad Request", "The proxy did not understand the request.");
        return true;
    }
    const QByteArray& method = request.at(0);
    const QByteArray& target = request.at(1);
    std::optional<Authority> authority;
    QByteArray originForm;
    tunnel_ = method == "CONNECT";
    if (tunnel_) {
        authority = ParseAuthority(target, 0);
    } else if (target.left(7).toLower() == "http://") {
        const QByteArray rest = target.mid(7);
        qsizetype pathAt = rest.indexOf('/');
        const qsizetype queryAt = rest.indexOf('?');
        if (queryAt >= 0 && (pathAt < 0 || queryAt < pathAt)) pathAt = queryAt;
        authority = ParseAuthority(pathAt < 0 ? rest : rest.left(pathAt), 80);
        originForm = pathAt < 0 ? QByteArray("/") : rest.mid(pathAt);
        // A query right after the host gets a leading slash: "?q=1" becomes "/?q=1".
        if (originForm.startsWith('?')) originForm.prepend('/');
    }
    if (!authority) {
        Refuse("400 Bad Request", "The proxy relays only http addresses and tunnels.");
        return true;
    }
    // Names the host and port as requested, before any mapping, for the logs and the 502 text.
    target_ = QStringLiteral("%1:%2").arg(authority->host).arg(authority->port);
    // An empty result from the rules is answered as a host that was not found.
    const std::optional<HostRules::Target> where = rules_.Map(authority->host, authority->port);
    if (!where) {
        Refuse("502 Bad Gateway", "The host's name was not found.");
        return true;
    }
    // Compared after mapping, so a rule that points a site at the proxy's own loopback port is
    // refused as well instead of connecting back to itself.
    if (where->port == ownPort_ && IsLoopback(where->host)) {
        Refuse("403 Forbidden", "The proxy does not relay to itself.");
        return true;
    }
    // Bytes read past the header (the start of a body, or a tunnel's first bytes) go to the site
    // once the connection opens.
    const QByteArray leftOver = head_.mid(end + 4);
    head_.clear();
    if (tunnel_) {
        toSite_ = leftOver;
    } else {
        // The request line is rebuilt in origin form with the engine's own version. Hop headers
        // and blank lines are dropped and a single "Connection: close" is added, so the site
        // answers once and closes.
        toSite_ = method + ' ' + originForm + ' ' + request.at(2) + "\r\n";
        for (qsizetype i = 1; i < lines.size(); ++i)
            if (!lines.at(i).isEmpty() && !IsHopHeader(lines.at(i)))
                toSite_ += lines.at(i) + "\r\n";
        toSite_ += "Connection: close\r\n\r\n" + leftOver;
    }
    state_ = State::Connecting;
    // A child of this object, with a bounded read buffer like the client's.
    site_ = new QTcpSocket(this);
    site_->setReadBufferSize(kMaxPending);
    connect(site_, &QTcpSocket::connected, this, &ProxyConnection::SiteConnected);
    // Only an error while connecting is answered with a 502; later errors are not handled here.
    connect(site_, &QTcpSocket::errorOccurred, this, [this] {
        if (state_ == State::Connecting) SiteFailed();
    });
    connect(site_, &QTcpSocket::readyRead, this, &ProxyConnection::ReadSite);
    // Room freed on the site's side lets more of the engine's data move.
    connect(site_, &QTcpSocket::bytesWritten, this, [this] { Relay(client_, site_); });
    connect(site_, &QTcpSocket::disconnected, this, [this] {
        // What the site sent last still goes to the engine before its side closes.
        Relay(site_, client_);
        // A plain answer whose header never completed sends nothing more. Otherwise what the relay
        // left behind is written without the pending limit.
        if (state_ == State::Relaying && (tunnel_ || answerHeadDone_))
            client_->write(site_->readAll());
        // The engine's side closes after its queued data is written.
        client_->disconnectFromHost();
        MaybeEnded();
    });
    // Straight to the site: the application's proxy is this one.
    site_->setProxy(QNetworkProxy::NoProxy);
    // Host and port are the mapped ones; SiteConnected or SiteFailed follows.
    site_->connectToHost(where->host, where->port);
    return true;
}

// Drops any site connection unheard and stops reading the client. It then sends a short plain-text
// answer with its exact Content-Length and closes the engine's side gracefully. MaybeEnded emits
// Ended once both sides are down.
void ProxyConnection::Refuse(const QByteArray& status, const QByteArray& text) {
    qCDebug(lcCapture) << "the proxy refused a request:" << status << target_;
    state_ = State::Ending;
    if (site_) {
        disconnect(site_, nullptr, this, nullptr);
        site_->abort();
    }
    disconnect(client_, &QTcpSocket::readyRead, this, nullptr);
    client_->write("HTTP/1.1 " + status +
                   "\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: " +
                   QByteArray::number(text.size()) +
                   "\r\nConnection: close\r\nProxy-Connection: close\r\n\r\n" + text);
    client_->disconnectFromHost();
    MaybeEnded();
}

// For a tunnel the 200 line reaches the engine before any site bytes. The held request or tunnel
// bytes then go to the site, and both directions are drained at once, since data may have waited
// while connecting.
void ProxyConnection::SiteConnected() {
    if (state_ != State::Connecting) return;
    state_ = State::Relaying;
    if (tunnel_) client_->write("HTTP/1.1 200 Connection established\r\n\r\n");
    site_->write(toSite_);
    toSite_.clear();
    Relay(client_, site_);
    Relay(site_, client_);
}

// Reached only while connecting; the socket's error text is passed on to the engine in the 502
// body.
void ProxyConnection::SiteFailed() {
    qCInfo(lcCapture) << "the proxy could not reach" << target_ << site_->errorString();
    Refuse("502 Bad Gateway",
           "Korvalen could not reach " + target_.toUtf8() + ": " + site_->errorString().toUtf8());
}

void ProxyConnection::ReadSite() {
    Relay(site_, client_);
}

// Does nothing unless relaying with both sockets present. For a plain request the site's bytes are
// held in answerHead_ until its header is complete. The header then goes out rewritten, together
// with the body bytes that came with it, and the rest flows through the loop.
void ProxyConnection::Relay(QTcpSocket* from, QTcpSocket* to) {
    if (state_ != State::Relaying || !from || !to) return;
    if (from == site_ && !tunnel_ && !answerHeadDone_) {
        // The answer's header is marked "close" before any of it goes on.
        answerHead_ += site_->read(kMaxHead + 4 - answerHead_.size());
        const qsizetype end = answerHead_.indexOf("\r\n\r\n");
        if (end < 0) {
            // A header past the limit cuts both sides. With the state Ending and the client
            // aborted, MaybeEnded ends the connection.
            if (answerHead_.size() > kMaxHead) {
                qCWarning(lcCapture) << "an answer's header too large from" << target_;
                Cut();
                MaybeEnded();
            }
            return;
        }
        QByteArray head;
        // Each line is trimmed and rejoined with CRLF, and hop headers are left out. The status
        // line has no colon, so IsHopHeader keeps it.
        for (const QByteArray& line : answerHead_.left(end).split('\n'))
            if (!IsHopHeader(line)) head += line.trimmed() + "\r\n";
        head += "Connection: close\r\nProxy-Connection: close\r\n\r\n";
        // This write bypasses the pending limit; the body bytes after the header are at most the
        // header's read limit.
        client_->write(head + answerHead_.mid(end + 4));
        answerHead_.clear();
        answerHeadDone_ = true;
    }
    // Moves 64 KiB at a time while the source has data and the destination is connected with under
    // 1 MiB queued. What is left waits in the source socket until bytesWritten or readyRead calls
    // Relay again.
    while (from->bytesAvailable() > 0 && to->bytesToWrite() < kMaxPending &&
           to->state() == QAbstractSocket::ConnectedState)
        to->write(from->read(kChunk));
}

// The site counts as gone when there is none, when it is unconnected, or when the state is Ending.
// ended_ makes sure Ended is emitted only once.
void ProxyConnection::MaybeEnded() {
    const bool clientGone = client_->state() == QAbstractSocket::UnconnectedState;
    const bool siteGone =
        !site_ || site_->state() == QAbstractSocket::UnconnectedState || state_ == State::Ending;
    if (!clientGone || !siteGone || ended_) return;
    state_ = State::Ending;
    ended_ = true;
    emit Ended(this);
}

}  // namespace kv
