/*
 * Sends an xdg-desktop-portal method call and waits until the Response signal for that request
 * arrives, or until the wait runs out. CallPortalRequest adds a fresh handle_token to the caller's
 * options. It subscribes a stack PortalResponseWaiter to the path that token predicts before
 * sending the call, and moves the subscription if the reply names another handle. It then runs a
 * local event loop until the waiter's Answered signal or a timer stops it. The waiter keeps only
 * the first Response it gets, and the subscription is dropped again on every path that follows a
 * successful Listen.
 */
#include "platform/dbus/portal_request.h"

#include "platform/platform_log.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QEventLoop>
#include <QTimer>

#include <atomic>

namespace kv {
namespace {

const QString kRequestInterface = QStringLiteral("org.freedesktop.portal.Request");

// Example: a base service ":1.42" loses its ':' and becomes "1_42", so the path is kPortalPath +
// "/request/1_42/" + token.
QString RequestPath(const QDBusConnection& bus, const QString& token) {
    // The portal names a request after the caller's unique name without ':' and with '.'
    // as '_'.
    QString sender = bus.baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    return QStringLiteral("%1/request/%2/%3").arg(QLatin1String(kPortalPath), sender, token);
}

// Routes the Response signal emitted at `path` to the waiter's Receive slot; false when the bus
// would not add the match.
bool Listen(QDBusConnection& bus, const QString& path, detail::PortalResponseWaiter* waiter) {
    return bus.connect(QLatin1String(kPortalService), path, kRequestInterface,
                       QStringLiteral("Response"), waiter, SLOT(Receive(uint, QVariantMap)));
}

void StopListening(QDBusConnection& bus, const QString& path,
                   detail::PortalResponseWaiter* waiter) {
    bus.disconnect(QLatin1String(kPortalService), path, kRequestInterface,
                   QStringLiteral("Response"), waiter, SLOT(Receive(uint, QVariantMap)));
}

}  // namespace

namespace detail {

// Only the first Response counts: later ones are dropped, so the code and results cannot change
// after Answered has fired.
void PortalResponseWaiter::Receive(uint code, const QVariantMap& results) {
    if (answered) return;
    answered = true;
    response.code = code;
    response.results = results;
    emit Answered();
}

}  // namespace detail

QString NewPortalToken() {
    // Atomic so that calls from several threads still get distinct numbers. Combined with the
    // process ID, the third call in process 4242 ends in "_4242_3".
    static std::atomic<int> counter{0};
    return QStringLiteral("korvalen_%1_%2").arg(QCoreApplication::applicationPid()).arg(++counter);
}

PortalResponse CallPortalRequest(QDBusConnection bus, const QString& interface,
                                 const QString& method, QVariantList arguments,
                                 std::chrono::milliseconds wait) {
    PortalResponse failed;
    const QString token = NewPortalToken();
    // The last argument is taken as the options map. With no arguments, a new map becomes the only
    // one. A last argument that is not a map turns into an empty map, which then holds only the
    // token.
    QVariantMap options = arguments.isEmpty() ? QVariantMap() : arguments.takeLast().toMap();
    options.insert(QStringLiteral("handle_token"), token);
    arguments.append(options);

    detail::PortalResponseWaiter waiter;
    QString path = RequestPath(bus, token);
    // Subscribing before the call goes out means a Response sent before the method's reply comes
    // back is still caught.
    if (!Listen(bus, path, &waiter)) {
        failed.error = QStringLiteral("cannot listen for the portal's answer to %1").arg(method);
        qCWarning(lcPlatform).noquote() << failed.error;
        return failed;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QLatin1String(kPortalService), QLatin1String(kPortalPath), interface, method);
    call.setArguments(arguments);
    // Blocks for at most `wait` milliseconds on the method's own reply. The same `wait` later
    // bounds the Response, so the whole call can take nearly twice that.
    const QDBusMessage reply = bus.call(call, QDBus::Block, static_cast<int>(wait.count()));
    // The subscription is removed before returning because the waiter lives on this stack frame.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        StopListening(bus, path, &waiter);
        failed.error = QStringLiteral("portal %1 failed: %2").arg(method, reply.errorMessage());
        qCWarning(lcPlatform).noquote() << failed.error;
        return failed;
    }
    // Portals older than the handle_token convention answer on a path of their own.
    const QString handle = reply.arguments().constFirst().value<QDBusObjectPath>().path();
    // A Response that already came in on the old path stays recorded in the waiter; only later
    // ones need the new path.
    if (!handle.isEmpty() && handle != path) {
        StopListening(bus, path, &waiter);
        path = handle;
        Listen(bus, path, &waiter);
    }
    // If an answer is already in, Answered will not fire again, and the loop would sit for the
    // whole timeout.
    if (!waiter.answered) {
        QEventLoop loop;
        QObject::connect(&waiter, &detail::PortalResponseWaiter::Answered, &loop,
                         &QEventLoop::quit);
        // Whichever comes first, Answered or this timer, quits the loop.
        QTimer::singleShot(wait, &loop, &QEventLoop::quit);
        loop.exec();
    }
    StopListening(bus, path, &waiter);
    if (!waiter.answered) {
        failed.error = QStringLiteral("portal %1 gave no answer in time").arg(method);
        qCWarning(lcPlatform).noquote() << failed.error;
        return failed;
    }
    // A refusal or cancellation keeps the portal's results and only adds an error text; callers
    // tell the cases apart by `code`.
    if (waiter.response.code != 0) {
        waiter.response.error =
            QStringLiteral("portal %1 refused (response %2)").arg(method).arg(waiter.response.code);
        qCWarning(lcPlatform).noquote() << waiter.response.error;
    }
    return waiter.response;
}

}  // namespace kv
