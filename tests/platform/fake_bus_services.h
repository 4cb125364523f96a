#pragma once

#include <QDBusConnection>
#include <QJsonArray>
#include <QProcess>
#include <QStringList>

namespace kvtest {

// The private session bus the test runs under (see SESSION_BUS in tests/CMakeLists.txt).
QDBusConnection TestSessionBus();

// One of the python fakes in tests/platform/fakes, running on the test's bus for the life of
// the object and owning `busName` while it runs.
class FakeBusService {
public:
    FakeBusService(const QString& script, const QString& busName,
                   const QStringList& arguments = {});
    ~FakeBusService();
    FakeBusService(const FakeBusService&) = delete;
    FakeBusService& operator=(const FakeBusService&) = delete;

    // Whether the fake came up and took its name.
    bool Started() const { return started_; }
    // The calls the fake received, oldest first: {"method": ..., "args": [...]}.
    QJsonArray Calls() const;
    QJsonArray CallsTo(const QString& method) const;
    // Has the fake emit one of its signals.
    void Emit(const QString& name, const QStringList& arguments);

private:
    QProcess process_;
    QString busName_;
    bool started_ = false;
};

}  // namespace kvtest
