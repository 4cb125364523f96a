/*
 * Binds each hotkey ID through its own portal GlobalShortcuts session. Grab turns the keys into a
 * trigger, creates a session that already lists the shortcut, binds it with BindShortcuts, and
 * records the ID with the session handle. A refusal at either step sets refused_, which Mechanism
 * reports as the command line. One Activated subscription made in the constructor serves every
 * session, and OnActivated maps each activation back to its ID. Ungrab and the destructor close
 * sessions without waiting for answers.
 */
#include "platform/dbus/portal_global_hotkeys.h"

#include "platform/dbus/portal_request.h"
#include "platform/hotkey_bindings.h"
#include "platform/platform_log.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>

#include <algorithm>

namespace kv {
namespace {

const QString kShortcutsInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");

// One element of the portal's a(sa{sv}) shortcut lists.
struct PortalShortcut {
    QString id;
    QVariantMap properties;
};
using PortalShortcutList = QList<PortalShortcut>;

}  // namespace
}  // namespace kv

// Lets PortalShortcut be held in a QVariant, which D-Bus marshalling and QVariant::fromValue below
// need.
Q_DECLARE_METATYPE(kv::PortalShortcut)

namespace kv {
namespace {

// Marshals one entry as the (sa{sv}) structure: the shortcut's ID string, then its property map.
[[maybe_unused]] QDBusArgument& operator<<(QDBusArgument& out, const PortalShortcut& shortcut) {
    out.beginStructure();
    out << shortcut.id << shortcut.properties;
    out.endStructure();
    return out;
}

[[maybe_unused]] const QDBusArgument& operator>>(const QDBusArgument& in,
                                                 PortalShortcut& shortcut) {
    in.beginStructure();
    in >> shortcut.id >> shortcut.properties;
    in.endStructure();
    return in;
}

// Shortcut IDs are "hotkey-" plus the ID, such as "hotkey-2"; OnActivated compares against this.
QString ShortcutId(int id) {
    return QStringLiteral("hotkey-%1").arg(id);
}

QString SessionHandle(const QVariant& value) {
    // Documented as a string; some portals send an object path.
    if (value.canConvert<QDBusObjectPath>()) {
        const QString path = value.value<QDBusObjectPath>().path();
        if (!path.isEmpty()) return path;
    }
    // An empty path falls back to the string form. A missing value yields an empty string, which
    // Grab treats as no session.
    return value.toString();
}

}  // namespace

PortalGlobalHotkeys::PortalGlobalHotkeys(QDBusConnection bus, QString description,
                                         std::chrono::milliseconds responseWait, QObject* parent)
    : GlobalHotkeys(parent),
      bus_(std::move(bus)),
      description_(std::move(description)),
      responseWait_(responseWait) {
    // Both types must be registered before a PortalShortcutList is sent, or it cannot be
    // marshalled.
    qDBusRegisterMetaType<PortalShortcut>();
    qDBusRegisterMetaType<PortalShortcutList>();
    if (!bus_.connect(QLatin1String(kPortalService), QLatin1String(kPortalPath),
                      kShortcutsInterface, QStringLiteral("Activated"), this,
                      SLOT(OnActivated(QDBusObjectPath, QString, qulonglong, QVariantMap)))) {
        qCWarning(lcPlatform) << "cannot listen for the portal's shortcut activations";
    }
}

PortalGlobalHotkeys::~PortalGlobalHotkeys() {
    for (const Binding& binding : bindings_) CloseSession(binding.session);
}

bool PortalGlobalHotkeys::Grab(int id, int modifiers, int virtualKey) {
    const QString trigger = PortalTrigger(modifiers, virtualKey);
    // A combination with no portal trigger, or an ID already bound, fails without any portal call.
    if (trigger.isEmpty()) return false;
    if (std::any_of(bindings_.begin(), bindings_.end(),
                    [id](const Binding& binding) { return binding.id == id; })) {
        return false;
    }
    const PortalShortcutList shortcuts{{ShortcutId(id),
                                        {{QStringLiteral("description"), description_},
                                         {QStringLiteral("preferred_trigger"), trigger}}}};

    // KDE Plasma 5.27 and 6.0 take the shortcuts from CreateSession rather than BindShortcuts.
    const QVariantMap sessionOptions{{QStringLiteral("session_handle_token"), NewPortalToken()},
                                     {QStringLiteral("shortcuts"), QVariant::fromValue(shortcuts)}};
    const PortalResponse created =
        CallPortalRequest(bus_, kShortcutsInterface, QStringLiteral("CreateSession"),
                          {sessionOptions}, responseWait_);
    const QString session = SessionHandle(created.results.value(QStringLiteral("session_handle")));
    // A non-zero code or a missing session handle both set refused_; only the missing handle is
    // logged here.
    if (created.code != 0 || session.isEmpty()) {
        if (created.code == 0) qCWarning(lcPlatform) << "portal CreateSession named no session";
        refused_ = true;
        return false;
    }

    // The arguments are the session's object path, the same shortcut list, an empty parent window
    // and no options.
    const PortalResponse bound =
        CallPortalRequest(bus_, kShortcutsInterface, QStringLiteral("BindShortcuts"),
                          {QVariant::fromValue(QDBusObjectPath(session)),
                           QVariant::fromValue(shortcuts), QString(), QVariantMap()},
                          responseWait_);
    if (bound.code != 0) {
        // The session just opened is closed again, so no unbound session is left behind.
        CloseSession(session);
        refused_ = true;
        return false;
    }
    bindings_.push_back({id, session});
    // refused_ follows the latest Grab, so one success after a refusal brings Mechanism back to
    // the portal.
    refused_ = false;
    return true;
}

bool PortalGlobalHotkeys::Ungrab(int id) {
    const auto found = std::find_if(bindings_.begin(), bindings_.end(),
                                    [id](const Binding& binding) { return binding.id == id; });
    if (found == bindings_.end()) return false;
    CloseSession(found->session);
    bindings_.erase(found);
    return true;
}

HotkeyMechanism PortalGlobalHotkeys::Mechanism() const {
    return refused_ ? HotkeyMechanism::kCommandLine : HotkeyMechanism::kPortal;
}

void PortalGlobalHotkeys::OnActivated(const QDBusObjectPath& session, const QString& shortcutId,
                                      qulonglong, const QVariantMap&) {
    for (const Binding& binding : bindings_) {
        // Both the session and the shortcut ID must match, since each binding lives in its own
        // session.
        if (binding.session == session.path() && ShortcutId(binding.id) == shortcutId) {
            emit Pressed(binding.id);
            return;
        }
    }
}

void PortalGlobalHotkeys::CloseSession(const QString& session) {
    // The session handle is itself the object path of the session to close.
    const QDBusMessage close = QDBusMessage::createMethodCall(
        QLatin1String(kPortalService), session, QStringLiteral("org.freedesktop.portal.Session"),
        QStringLiteral("Close"));
    // Nothing waits on the answer: the shortcut is gone from our side either way.
    if (!bus_.send(close)) qCWarning(lcPlatform) << "cannot close portal session" << session;
}

}  // namespace kv
