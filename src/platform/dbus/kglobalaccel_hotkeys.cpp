/*
 * Maps the program's hotkey IDs to actions of one KGlobalAccel component, using blocking D-Bus
 * calls. Grab registers the action, asks for the key combination, and keeps the ID only if the
 * service really assigned it. The first success also looks up the component's object path and
 * subscribes to its press signal, which OnPressed turns back into IDs. Ungrab and the destructor
 * unregister actions.
 */
#include "platform/dbus/kglobalaccel_hotkeys.h"

#include "platform/global_hotkeys.h"
#include "platform/hotkey_keys.h"
#include "platform/platform_log.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>

#include <algorithm>

namespace kv {
namespace {

const QString kAccelPath = QStringLiteral("/kglobalaccel");
const QString kAccelInterface = QStringLiteral("org.kde.KGlobalAccel");
const QString kComponentInterface = QStringLiteral("org.kde.kglobalaccel.Component");
const QString kComponent = QStringLiteral("korvalen");
const QString kComponentName = QStringLiteral("Korvalen");
// setShortcut flags: take the keys given (SetPresent) rather than ones saved before
// (NoAutoloading), so the program's settings decide.
constexpr uint kSetPresentNoAutoloading = 2 | 4;
constexpr int kCallWaitMs = 10000;

// Action names are "hotkey-" plus the ID, so 3 gives "hotkey-3"; OnPressed matches presses by
// rebuilding this name.
QString ActionName(int id) {
    return QStringLiteral("hotkey-%1").arg(id);
}

}  // namespace

KGlobalAccelHotkeys::KGlobalAccelHotkeys(QDBusConnection bus, QString description, QObject* parent)
    : GlobalHotkeys(parent), bus_(std::move(bus)), description_(std::move(description)) {}

// Unregister does not touch ids_, so the loop visits every held ID.
KGlobalAccelHotkeys::~KGlobalAccelHotkeys() {
    // On the way out a refusal can only be logged, which Unregister does.
    for (int id : ids_) (void)Unregister(id);
}

// Builds a Qt key plus modifier flags. For example, kControl | kShift with a key mapping to
// Qt::Key_K gives Qt::Key_K | Qt::CTRL | Qt::SHIFT, and kWin maps to Qt::META. A virtual key that
// maps to 0 yields 0.
int KGlobalAccelHotkeys::QtKeyCombination(int modifiers, int virtualKey) {
    const int key = QtKeyForVirtualKey(virtualKey);
    if (key == 0) return 0;
    int combination = key;
    if (modifiers & GlobalHotkeys::kControl) combination |= Qt::CTRL;
    if (modifiers & GlobalHotkeys::kAlt) combination |= Qt::ALT;
    if (modifiers & GlobalHotkeys::kShift) combination |= Qt::SHIFT;
    if (modifiers & GlobalHotkeys::kWin) combination |= Qt::META;
    return combination;
}

// Four strings in KGlobalAccel's action ID order: component name, action name, then the readable
// component and action names.
QStringList KGlobalAccelHotkeys::ActionId(int id) const {
    return {kComponent, ActionName(id), kComponentName, description_};
}

bool KGlobalAccelHotkeys::Grab(int id, int modifiers, int virtualKey) {
    const int combination = QtKeyCombination(modifiers, virtualKey);
    // A key with no Qt code, or an ID already held, fails before any D-Bus call.
    if (combination == 0 || std::find(ids_.begin(), ids_.end(), id) != ids_.end()) return false;
    // Logs a failed call but still returns the reply, so callers check its type themselves.
    auto call = [this](const QString& method, const QVariantList& arguments) {
        QDBusMessage message = QDBusMessage::createMethodCall(QLatin1String(kKGlobalAccelService),
                                                              kAccelPath, kAccelInterface, method);
        message.setArguments(arguments);
        const QDBusMessage reply = bus_.call(message, QDBus::Block, kCallWaitMs);
        if (reply.type() != QDBusMessage::ReplyMessage) {
            qCWarning(lcPlatform).noquote()
                << "kglobalaccel" << method << "failed:" << reply.errorMessage();
        }
        return reply;
    };
    if (call(QStringLiteral("doRegister"), {ActionId(id)}).type() != QDBusMessage::ReplyMessage) {
        return false;
    }
    const QDBusMessage set = call(
        QStringLiteral("setShortcut"),
        {ActionId(id), QVariant::fromValue(QList<int>{combination}), kSetPresentNoAutoloading});
    // setShortcut answers with the keys actually assigned. If ours is not among them, or the reply
    // was an error holding no list, the keys count as taken and the just-registered action is
    // removed again.
    const QList<int> assigned = qdbus_cast<QList<int>>(set.arguments().value(0));
    if (!assigned.contains(combination)) {
        qCInfo(lcPlatform) << "kglobalaccel left hotkey" << id << "unset: the keys are taken";
        call(QStringLiteral("unregister"), {kComponent, ActionName(id)});
        return false;
    }
    // The component path and the press subscription are set up once for all IDs; on failure the
    // path is cleared so the next Grab tries again.
    if (componentPath_.isEmpty()) {
        const QDBusMessage component = call(QStringLiteral("getComponent"), {kComponent});
        componentPath_ = component.arguments().value(0).value<QDBusObjectPath>().path();
        if (componentPath_.isEmpty() ||
            !bus_.connect(QLatin1String(kKGlobalAccelService), componentPath_, kComponentInterface,
                          QStringLiteral("globalShortcutPressed"), this,
                          SLOT(OnPressed(QString, QString, qlonglong)))) {
            qCWarning(lcPlatform) << "cannot listen for kglobalaccel presses";
            componentPath_.clear();
            call(QStringLiteral("unregister"), {kComponent, ActionName(id)});
            return false;
        }
    }
    ids_.push_back(id);
    return true;
}

bool KGlobalAccelHotkeys::Ungrab(int id) {
    const auto found = std::find(ids_.begin(), ids_.end(), id);
    if (found == ids_.end()) return false;
    // The ID is dropped locally before the call, so after a failed unregister it is still gone
    // here and only the return value reports the failure.
    ids_.erase(found);
    return Unregister(id);
}

bool KGlobalAccelHotkeys::Unregister(int id) {
    QDBusMessage message =
        QDBusMessage::createMethodCall(QLatin1String(kKGlobalAccelService), kAccelPath,
                                       kAccelInterface, QStringLiteral("unregister"));
    message << kComponent << ActionName(id);
    const QDBusMessage reply = bus_.call(message, QDBus::Block, kCallWaitMs);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        qCWarning(lcPlatform).noquote()
            << "kglobalaccel unregister failed:" << reply.errorMessage();
        return false;
    }
    return true;
}

void KGlobalAccelHotkeys::OnPressed(const QString& component, const QString& action, qlonglong) {
    // Presses for other components and unknown actions are ignored; the timestamp is unused.
    if (component != kComponent) return;
    for (int id : ids_) {
        if (ActionName(id) == action) {
            emit Pressed(id);
            return;
        }
    }
}

}  // namespace kv
