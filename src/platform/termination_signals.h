#pragma once

#include <QObject>

class QSocketNotifier;

namespace kv {

// Turns SIGTERM and SIGINT into a Qt signal on the main thread, so that a session logout or
// Ctrl+C runs the program's normal exit.
class TerminationSignals : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

signals:
    void Received(int signalNumber);

private:
    void Drain();
    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace kv
