#include "support/http_server.h"

#include <QCoreApplication>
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

LocalHttpServer::~LocalHttpServer() = default;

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
    const auto page = pages_.constFind(request.target.split('?').first());
    if (page != pages_.constEnd())
        Answer(socket, "200 OK", page->first, page->second);
    else
        Answer(socket, responseStatus_, responseBody_, responseType_);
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
