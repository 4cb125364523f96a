#pragma once

#include "platform/global_hotkeys.h"

#include <QDBusConnection>

#include <vector>

namespace kv {

inline constexpr char kKGlobalAccelService[] = "org.kde.kglobalaccel";

// Global hotkeys through KDE's global shortcut service, for Plasma sessions whose portal
// offers no global shortcuts. Each ID is an action of the program's component; a combination
// another component holds comes back unset, and Grab then fails like a taken X11 grab.
class KGlobalAccelHotkeys : public GlobalHotkeys {
    Q_OBJECT
public:
    // `description` is what KDE's settings show for each action.
    KGlobalAccelHotkeys(QDBusConnection bus, QString description, QObject* parent = nullptr);
    ~KGlobalAccelHotkeys() override;
    KGlobalAccelHotkeys(const KGlobalAccelHotkeys&) = delete;
    KGlobalAccelHotkeys& operator=(const KGlobalAccelHotkeys&) = delete;

    [[nodiscard]] bool Grab(int id, int modifiers, int virtualKey) override;
    [[nodiscard]] bool Ungrab(int id) override;
    HotkeyMechanism Mechanism() const override { return HotkeyMechanism::kKGlobalAccel; }

    // The Qt key code with modifiers that KDE stores for the combination; 0 for a key that has
    // none.
    static int QtKeyCombination(int modifiers, int virtualKey);

private slots:
    void OnPressed(const QString& component, const QString& action, qlonglong timestamp);

private:
    QStringList ActionId(int id) const;
    [[nodiscard]] bool Unregister(int id);

    QDBusConnection bus_;
    QString description_;
    QString componentPath_;
    std::vector<int> ids_;
};

}  // namespace kv
