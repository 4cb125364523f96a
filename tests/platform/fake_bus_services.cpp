/*
 * Starts a python fake D-Bus service as a child process on the private test bus, then lets a test
 * read back the calls the fake recorded or make it emit a signal. The constructor gives the child
 * the same bus address that TestSessionBus connects to. It starts the script and then waits until
 * the fake owns its bus name. The destructor stops the process and waits for the name to vanish.
 * Calls, CallsTo and Emit each make a blocking method call on the fake's /recorder object over
 * that bus.
 */
#include "fake_bus_services.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcessEnvironment>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace kvtest {
namespace {

// One 15-second limit serves every wait here: process start, bus-name changes, termination and
// each blocking recorder call.
constexpr int kStartWaitMs = 15000;

// The watcher and spy exist before the first lookup, so a change landing between the lookup and
// the wait still reaches the spy. If no signal arrives in time, a last lookup decides the result.
bool WaitForName(QDBusConnection& bus, const QString& name, bool present) {
    QDBusServiceWatcher watcher(name, bus,
                                present ? QDBusServiceWatcher::WatchForRegistration
                                        : QDBusServiceWatcher::WatchForUnregistration);
    QSignalSpy changed(&watcher, present ? &QDBusServiceWatcher::serviceRegistered
                                         : &QDBusServiceWatcher::serviceUnregistered);
    if (bus.interface()->isServiceRegistered(name).value() == present) return true;
    return changed.wait(kStartWaitMs) ||
           bus.interface()->isServiceRegistered(name).value() == present;
}

}  // namespace

QDBusConnection TestSessionBus() {
    // Read once per process. Because the connection name is fixed, later calls get back the
    // already open "kvtest-session" connection instead of opening a new one.
    static const QString address = qEnvironmentVariable("KV_TEST_SESSION_BUS");
    return QDBusConnection::connectToBus(address, QStringLiteral("kvtest-session"));
}

FakeBusService::FakeBusService(const QString& script, const QString& busName,
                               const QStringList& arguments)
    : busName_(busName) {
    QDBusConnection bus = TestSessionBus();
    // started_ stays false here, so Started() reports the failure as well as the test.
    if (!bus.isConnected()) {
        ADD_FAILURE() << "no test session bus; run under dbus-run-session";
        return;
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The python fake opens its session bus from this variable, so it lands on the same private
    // bus the test uses.
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                       qEnvironmentVariable("KV_TEST_SESSION_BUS"));
    process_.setProcessEnvironment(environment);
    // The fake's output and errors go straight to the test's own stdout and stderr.
    process_.setProcessChannelMode(QProcess::ForwardedChannels);
    // Debian's interpreter: the one python3-dbus is installed for.
    process_.start(QStringLiteral("/usr/bin/python3"),
                   QStringList{QStringLiteral(KV_FAKES_DIR "/") + script} + arguments);
    // A running process is not enough: the script may not have claimed its name yet, and calls
    // sent before that would fail.
    started_ = process_.waitForStarted(kStartWaitMs) && WaitForName(bus, busName_, true);
    if (!started_) ADD_FAILURE() << "fake " << script.toStdString() << " did not start";
}

FakeBusService::~FakeBusService() {
    // A fake that never started, or already exited, has nothing to stop and no name to wait for.
    if (process_.state() == QProcess::NotRunning) return;
    process_.terminate();
    // terminate gives the script a chance to exit and drop its name; kill is the fallback after
    // the limit.
    if (!process_.waitForFinished(kStartWaitMs)) {
        process_.kill();
        process_.waitForFinished(kStartWaitMs);
    }
    // The next test's fake takes the same name.
    QDBusConnection bus = TestSessionBus();
    EXPECT_TRUE(WaitForName(bus, busName_, false));
}

QJsonArray FakeBusService::Calls() const {
    QDBusMessage call = QDBusMessage::createMethodCall(busName_, QStringLiteral("/recorder"),
                                                       QStringLiteral("org.korvalen.test.Recorder"),
                                                       QStringLiteral("Calls"));
    const QDBusMessage reply = TestSessionBus().call(call, QDBus::Block, kStartWaitMs);
    EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    // The reply's first argument is a JSON string. On an error reply there is no argument, so the
    // empty string parses to nothing and an empty array comes back after the failed expectation.
    return QJsonDocument::fromJson(reply.arguments().value(0).toString().toUtf8()).array();
}

QJsonArray FakeBusService::CallsTo(const QString& method) const {
    QJsonArray matching;
    // Fetches the whole list once and keeps, in their original order, only the entries whose
    // "method" field matches exactly.
    for (const QJsonValue& call : Calls()) {
        if (call.toObject().value(QStringLiteral("method")).toString() == method) {
            matching.append(call);
        }
    }
    return matching;
}

void FakeBusService::Emit(const QString& name, const QStringList& arguments) {
    QDBusMessage call = QDBusMessage::createMethodCall(busName_, QStringLiteral("/recorder"),
                                                       QStringLiteral("org.korvalen.test.Recorder"),
                                                       QStringLiteral("Emit"));
    // Sent as a string followed by a string array, matching what the recorder's Emit takes.
    call << name << arguments;
    const QDBusMessage reply = TestSessionBus().call(call, QDBus::Block, kStartWaitMs);
    EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
}

}  // namespace kvtest
