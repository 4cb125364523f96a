/*
 * Finds which global shortcut services the session bus offers, using blocking calls that each wait
 * up to kProbeWaitMs. The portal is checked first. When it is running or can be started, the
 * program's app ID is registered before the GlobalShortcuts version is read, since registration
 * must precede other portal calls. KDE's service is checked on its own, whether or not the portal
 * exists.
 */
#include "platform/dbus/hotkey_services_probe.h"

#include "platform/dbus/kglobalaccel_hotkeys.h"
#include "platform/dbus/portal_request.h"
#include "platform/platform_log.h"

#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusVariant>

namespace kv {
namespace {

// Starting the portal on first use can take a moment; a bus that answers nothing in this
// time has no service we could rely on anyway.
constexpr int kProbeWaitMs = 10000;

// A service counts as reachable when it owns its name now or the bus could start it on demand. A
// missing bus daemon interface, a failed call or a timeout all give false.
bool ServiceReachable(QDBusConnection& bus, const QString& service) {
    QDBusConnectionInterface* daemon = bus.interface();
    if (daemon == nullptr) return false;
    if (daemon->isServiceRegistered(service).value()) return true;
    const QDBusMessage activatable = bus.call(
        QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("ListActivatableNames")),
        QDBus::Block, kProbeWaitMs);
    return activatable.type() == QDBusMessage::ReplyMessage &&
           activatable.arguments().value(0).toStringList().contains(service);
}

bool PortalHasGlobalShortcuts(QDBusConnection& bus) {
    QDBusMessage get = QDBusMessage::createMethodCall(
        QLatin1String(kPortalService), QLatin1String(kPortalPath),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << QStringLiteral("org.freedesktop.portal.GlobalShortcuts") << QStringLiteral("version");
    const QDBusMessage reply = bus.call(get, QDBus::Block, kProbeWaitMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        qCInfo(lcPlatform).noquote() << "no portal global shortcuts:" << reply.errorMessage();
        return false;
    }
    // The property arrives wrapped in a variant; anything that is not a number gives 0 and so
    // counts as absent.
    const uint version = reply.arguments().constFirst().value<QDBusVariant>().variant().toUInt();
    return version >= 1;
}

}  // namespace

void RegisterPortalAppId(QDBusConnection bus, const QString& appId) {
    QDBusMessage registration = QDBusMessage::createMethodCall(
        QLatin1String(kPortalService), QLatin1String(kPortalPath),
        QStringLiteral("org.freedesktop.host.portal.Registry"), QStringLiteral("Register"));
    registration << appId << QVariantMap();
    const QDBusMessage reply = bus.call(registration, QDBus::Block, kProbeWaitMs);
    if (reply.type() == QDBusMessage::ReplyMessage) return;
    // Errors that mean the registry itself is absent are logged as info and any other refusal as a
    // warning; neither stops the probe.
    const QDBusError::ErrorType error = QDBusError(reply).type();
    // Older portals have no registry; they find the program by other means.
    if (error == QDBusError::UnknownInterface || error == QDBusError::UnknownMethod ||
        error == QDBusError::ServiceUnknown || error == QDBusError::UnknownObject) {
        qCInfo(lcPlatform).noquote() << "no portal registry:" << reply.errorMessage();
    } else {
        qCWarning(lcPlatform).noquote()
            << "portal registry refused" << appId << ":" << reply.errorMessage();
    }
}

HotkeyServices ProbeHotkeyServices(QDBusConnection bus, const QString& appId) {
    HotkeyServices services;
    // A disconnected bus returns the default-constructed result without making any call.
    if (!bus.isConnected()) return services;
    if (ServiceReachable(bus, QLatin1String(kPortalService))) {
        RegisterPortalAppId(bus, appId);
        services.portalShortcuts = PortalHasGlobalShortcuts(bus);
    }
    services.kGlobalAccel = ServiceReachable(bus, QLatin1String(kKGlobalAccelService));
    return services;
}

}  // namespace kv
