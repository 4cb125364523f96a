#include "support/http_server.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QHostAddress>
#include <QTcpSocket>
#include <QThread>

namespace kvtest {
namespace {

constexpr qsizetype kMaxHeaderBytes = 64 * 1024;
constexpr qsizetype kMaxBodyBytes = 4 * 1024 * 1024;

}  // namespace

QByteArray LocalHttpServer::Request::Header(const QByteArray& name) const {
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
    }
    return {};
}

LocalHttpServer::LocalHttpServer(QObject* parent) : QObject(parent) {
    server_.listen(QHostAddress::LocalHost, 0);
}

LocalHttpServer::~LocalHttpServer() {
    // The sockets outlive the set that names them, and end after it.
    for (QTcpSocket* socket : std::as_const(webSockets_)) socket->disconnect(this);
}

QUrl LocalHttpServer::BaseUrl() const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort()));
}

bool LocalHttpServer::WaitForRequests(int n, int timeoutMs) const {
    const QDeadlineTimer deadline(timeoutMs);
    while (requests_.size() < n) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

void LocalHttpServer::ReadFrom(QTcpSocket* socket, QByteArray& buffer) {
    if (webSockets_.contains(socket)) {
        ReadFrames(socket, buffer);
        return;
    }
    const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
    if (headerEnd < 0) {
        if (buffer.size() > kMaxHeaderBytes)
            Answer(socket, "431 Request Header Fields Too Large", {});
        return;
    }
    const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
    const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
    if (requestLine.size() != 3) {
        Answer(socket, "400 Bad Request", {});
        return;
    }
    Request request{requestLine.at(0), requestLine.at(1), {}, {}};
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon > 0)
            request.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }
    bool lengthOk = true;
    const QByteArray lengthText = request.Header("Content-Length");
    const qlonglong length = lengthText.isEmpty() ? 0 : lengthText.toLongLong(&lengthOk);
    if (!lengthOk || length < 0 || length > kMaxBodyBytes) {
        Answer(socket, "413 Content Too Large", {});
        return;
    }
    const qsizetype bodyStart = headerEnd + 4;
    if (buffer.size() - bodyStart < length) return;  // the rest of the body is still coming
    request.body = buffer.mid(bodyStart, length);
    buffer.clear();
    requests_.append(request);
    if (!answering_) return;
    if (request.Header("Upgrade").toLower() == "websocket") {
        AcceptWebSocket(socket, request);
        return;
    }
    const auto page = pages_.constFind(request.target.split('?').first());
    if (page != pages_.constEnd())
        Answer(socket, "200 OK", page->first, page->second);
    else
        Answer(socket, responseStatus_, responseBody_, responseType_);
}

void LocalHttpServer::AcceptWebSocket(QTcpSocket* socket, const Request& request) {
    const QByteArray accept = QCryptographicHash::hash(request.Header("Sec-WebSocket-Key") +
                                                           "258EAFA5-E914-47DA-95CA-C5AB0DC85B11",
                                                       QCryptographicHash::Sha1)
                                  .toBase64();
    webSockets_.insert(socket);
    connect(socket, &QTcpSocket::disconnected, this,
            [this, socket] { webSockets_.remove(socket); });
    socket->write(
        "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\n"
        "Connection: Upgrade\r\nSec-WebSocket-Accept: " +
        accept + "\r\n\r\n");
}

void LocalHttpServer::ReadFrames(QTcpSocket* socket, QByteArray& buffer) {
    // Frames from a browser are masked; a message in several frames is recorded frame by frame.
    while (buffer.size() >= 2) {
        const auto byte = [&buffer](qsizetype i) { return static_cast<quint8>(buffer.at(i)); };
        const int opcode = byte(0) & 0x0f;
        quint64 length = byte(1) & 0x7f;
        qsizetype at = 2;
        const int lengthBytes = length == 126 ? 2 : length == 127 ? 8 : 0;
        if (buffer.size() < at + lengthBytes + 4) return;
        if (lengthBytes) {
            length = 0;
            for (int i = 0; i < lengthBytes; ++i) length = (length << 8) | byte(at + i);
            at += lengthBytes;
        }
        if (length > static_cast<quint64>(kMaxBodyBytes) || !(byte(1) & 0x80)) {
            socket->abort();
            return;
        }
        const QByteArray mask = buffer.mid(at, 4);
        at += 4;
        if (buffer.size() < at + static_cast<qsizetype>(length)) return;
        QByteArray payload = buffer.mid(at, static_cast<qsizetype>(length));
        for (qsizetype i = 0; i < payload.size(); ++i) payload[i] = payload.at(i) ^ mask.at(i % 4);
        buffer.remove(0, at + static_cast<qsizetype>(length));
        if (opcode <= 2) socketMessages_.append(payload);
        if (opcode == 8) {
            socket->disconnectFromHost();
            return;
        }
    }
}

void LocalHttpServer::Answer(QTcpSocket* socket, const QByteArray& status, const QByteArray& body,
                             const QByteArray& contentType) {
    QByteArray response = "HTTP/1.1 " + status + "\r\n";
    if (!contentType.isEmpty()) response += "Content-Type: " + contentType + "\r\n";
    response += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    response += "Connection: close\r\n\r\n";
    response += body;
    // One request per connection: whatever else arrives on it is not read.
    connections_.StopReading(socket);
    socket->write(response);
    socket->disconnectFromHost();
}

}  // namespace kvtest
