#pragma once

#include "platform/global_hotkeys.h"

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QVariantMap>

#include <chrono>
#include <vector>

namespace kv {

// Global hotkeys through the desktop portal's GlobalShortcuts interface. Each Grab opens a
// session of its own and binds the one shortcut in it (a session takes BindShortcuts once),
// with the combination as the preferred trigger; the desktop may let the user confirm or
// change it. Ungrab closes the session. A desktop that cancels or refuses leaves the user with
// the command line, which Mechanism() then reports.
class PortalGlobalHotkeys : public GlobalHotkeys {
    Q_OBJECT
public:
    // `description` is what the desktop shows for each shortcut; `responseWait` bounds the wait
    // for each of the portal's answers (the user may have a dialog to answer first).
    PortalGlobalHotkeys(QDBusConnection bus, QString description,
                        std::chrono::milliseconds responseWait, QObject* parent = nullptr);
    ~PortalGlobalHotkeys() override;
    PortalGlobalHotkeys(const PortalGlobalHotkeys&) = delete;
    PortalGlobalHotkeys& operator=(const PortalGlobalHotkeys&) = delete;

    [[nodiscard]] bool Grab(int id, int modifiers, int virtualKey) override;
    [[nodiscard]] bool Ungrab(int id) override;
    HotkeyMechanism Mechanism() const override;
    bool ServiceRefused() const override { return refused_; }

private slots:
    void OnActivated(const QDBusObjectPath& session, const QString& shortcutId,
                     qulonglong timestamp, const QVariantMap& options);

private:
    struct Binding {
        int id = 0;
        QString session;
    };

    void CloseSession(const QString& session);

    QDBusConnection bus_;
    QString description_;
    std::chrono::milliseconds responseWait_;
    std::vector<Binding> bindings_;
    bool refused_ = false;
};

}  // namespace kv
