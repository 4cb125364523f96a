/*
 * Tells whether a notification area is present and, when asked, waits for one to appear. Two kinds
 * count: a StatusNotifierWatcher on the session bus that reports a registered host, and an owner
 * of the X11 system-tray selection for the first screen. WatchForHost listens for the watcher's
 * registration and its host signal, and on X11 filters native events for MANAGER client messages;
 * each of these only triggers Recheck. Recheck emits Appeared once, after Available confirms a
 * host, and then stops all watching.
 */
#include "app/notification_area.h"

#include "platform/platform_log.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusServiceWatcher>
#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdlib>

namespace kv {
namespace {

const QString kWatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kWatcherPath = QStringLiteral("/StatusNotifierWatcher");

bool StatusNotifierHostRegistered() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Without a connected bus or a registered watcher service there is no host to ask about.
    if (!bus.isConnected() || !bus.interface()->isServiceRegistered(kWatcherService)) return false;
    QDBusInterface watcher(kWatcherService, kWatcherPath, kWatcherService, bus);
    // An invalid interface counts as no host, as does a false or missing property.
    return watcher.isValid() && watcher.property("IsStatusNotifierHostRegistered").toBool();
}

xcb_connection_t* XConnection() {
    // Null when there is no application or it is not running on X11, so every X11 check then gives
    // false.
    auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t Atom(xcb_connection_t* connection, const QByteArray& name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, name.size(), name.constData()), nullptr);
    // xcb allocates the reply, so it is released with free; a null reply yields XCB_ATOM_NONE.
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return atom;
}

xcb_window_t RootWindow(xcb_connection_t* connection) {
    // Takes the root of the first screen, the one the S0 selection belongs to.
    return xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
}

// The XEmbed notification area of the first screen owns this selection.
bool XEmbedTrayRunning() {
    xcb_connection_t* connection = XConnection();
    if (!connection) return false;
    const xcb_atom_t selection = Atom(connection, QByteArrayLiteral("_NET_SYSTEM_TRAY_S0"));
    xcb_get_selection_owner_reply_t* reply = xcb_get_selection_owner_reply(
        connection, xcb_get_selection_owner(connection, selection), nullptr);
    // A null reply or a selection without an owner both mean no XEmbed tray.
    const bool owned = reply && reply->owner != XCB_WINDOW_NONE;
    std::free(reply);
    return owned;
}

// A notification area that starts announces itself with a MANAGER message to the root window,
// sent to the clients that listen for structure changes there. Qt's own mask on the root window
// is kept.
void ListenForManagerMessages(xcb_connection_t* connection) {
    const xcb_window_t root = RootWindow(connection);
    xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(
        connection, xcb_get_window_attributes(connection, root), nullptr);
    // If the attribute query fails, only STRUCTURE_NOTIFY is set.
    const uint32_t mask =
        (attributes ? attributes->your_event_mask : 0) | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    std::free(attributes);
    xcb_change_window_attributes(connection, root, XCB_CW_EVENT_MASK, &mask);
    // Flushes so the request goes to the server now rather than with a later batch.
    xcb_flush(connection);
}

}  // namespace

NotificationArea::NotificationArea(QObject* parent) : QObject(parent) {}

NotificationArea::~NotificationArea() {
    StopWatching();
}

bool NotificationArea::Available() {
    return StatusNotifierHostRegistered() || XEmbedTrayRunning();
}

void NotificationArea::WatchForHost() {
    // A second call while watching does nothing; reported_ is reset so a new appearance can be
    // announced.
    if (busWatcher_ || filtering_) return;
    reported_ = false;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        busWatcher_ = std::make_unique<QDBusServiceWatcher>(
            kWatcherService, bus, QDBusServiceWatcher::WatchForRegistration);
        connect(busWatcher_.get(), &QDBusServiceWatcher::serviceRegistered, this,
                &NotificationArea::Recheck);
        // A watcher already running gets its host later.
        bus.connect(kWatcherService, kWatcherPath, kWatcherService,
                    QStringLiteral("StatusNotifierHostRegistered"), this, SLOT(Recheck()));
    } else {
        qCInfo(lcPlatform) << "No session bus: only an XEmbed notification area can show the icon";
    }
    if (xcb_connection_t* connection = XConnection()) {
        // The MANAGER atom is interned once, so the filter compares each client message's type
        // with a plain value.
        managerAtom_ = Atom(connection, QByteArrayLiteral("MANAGER"));
        ListenForManagerMessages(connection);
        // filtering_ records the install, so StopWatching removes only a filter that was
        // installed.
        qApp->installNativeEventFilter(this);
        filtering_ = true;
    }
    // One may have come up between the caller's look and the watching.
    Recheck();
}

bool NotificationArea::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != QByteArrayLiteral("xcb_generic_event_t")) return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit of response_type marks events sent by another client, as a MANAGER message is;
    // masking it keeps those events.
    if ((event->response_type & ~0x80) != XCB_CLIENT_MESSAGE) return false;
    if (static_cast<const xcb_client_message_event_t*>(message)->type != managerAtom_) return false;
    // Only looked at as a reason to look again: the selection itself says whether it is there.
    QMetaObject::invokeMethod(this, &NotificationArea::Recheck, Qt::QueuedConnection);
    // Returns false so Qt still handles the event as usual.
    return false;
}

void NotificationArea::Recheck() {
    // reported_ makes Appeared fire at most once for each WatchForHost.
    if (reported_ || !Available()) return;
    reported_ = true;
    StopWatching();
    qCInfo(lcPlatform) << "A notification area has appeared";
    emit Appeared();
}

void NotificationArea::StopWatching() {
    // This may run inside the watcher's own signal.
    if (busWatcher_) {
        // Released and handed to deleteLater so the watcher is not destroyed while its signal is
        // still being delivered.
        busWatcher_.release()->deleteLater();
        QDBusConnection::sessionBus().disconnect(kWatcherService, kWatcherPath, kWatcherService,
                                                 QStringLiteral("StatusNotifierHostRegistered"),
                                                 this, SLOT(Recheck()));
    }
    // The filter is removed only while an application object still exists.
    if (filtering_ && qApp) qApp->removeNativeEventFilter(this);
    filtering_ = false;
}

}  // namespace kv
