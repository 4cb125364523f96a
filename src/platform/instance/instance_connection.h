#pragma once

#include "platform/instance/instance_protocol.h"

#include <QByteArray>
#include <QObject>
#include <QTimer>

#include <functional>

class QSocketNotifier;

namespace kv {

// One accepted connection of the instance socket, on its bare descriptor: it reads one request
// line, asks the handler, writes the reply line and closes. Every request is answered, also one
// that is cut off by the peer closing its sending side, one that is too long and one that does
// not come in time. The whole connection, reply included, is bounded by its time-out; what it
// holds is freed when it ends. Bare descriptors rather than QLocalSocket, because a peer that
// shuts down its sending side makes QLocalSocket close both ways, and the reply could not go.
class InstanceConnection : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<InstanceReply(const InstanceRequest&)>;

    // Takes over `descriptor` and closes it in the end.
    InstanceConnection(int descriptor, int timeoutMs, QObject* parent);
    ~InstanceConnection() override;

    // Reads the request and hands it to `handler`.
    void Serve(Handler handler);
    // Writes `reply` without reading a request, then ends.
    void AnswerAtOnce(const InstanceReply& reply);

signals:
    // The connection is over; it deletes itself next.
    void Finished();

private:
    void Read();
    void Reply(const InstanceReply& reply);
    void Write();
    void Finish();

    int descriptor_;
    Handler handler_;
    InstanceLineReader reader_;
    QByteArray pending_;
    QTimer timeout_;
    QSocketNotifier* readable_ = nullptr;
    QSocketNotifier* writable_ = nullptr;
    bool finished_ = false;
};

}  // namespace kv
