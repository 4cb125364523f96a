/*
 * Keeps a GNOME custom shortcut that runs the toggle command in step with the hotkey settings. The
 * shortcut is added with the chosen combination and rewritten when the combination changes. It is
 * removed when the hotkey is switched off, and each failure is reported through the message sink
 * when one is set.
 */
#include "ui/dialogs/desktop_shortcut.h"

#include "platform/desktop_session.h"
#include "platform/gnome_custom_shortcut.h"
#include "platform/hotkey_bindings.h"
#include "platform/maker_addresses.h"
#include "settings/settings_record.h"

namespace kv {
namespace {

QString ErrTitle() {
    return QString::fromLatin1(kProductName) + " - Err";
}

}  // namespace

bool AddGnomeToggleShortcut(int modifiers, int virtualKey, const DialogMessageSink& message) {
    QString error;
    const GnomeShortcut shortcut{QString::fromLatin1(kProductName), QLatin1String(kToggleCommand),
                                 GnomeAccelerator(modifiers, virtualKey)};
    if (InstallGnomeShortcut(shortcut, &error)) return true;
    if (message) {
        message(QMessageBox::Warning, ErrTitle(),
                QStringLiteral("Unable to add the GNOME shortcut:\n") + error);
    }
    return false;
}

void FollowHotkeySettings(const SettingsRecord& record, const DialogMessageSink& message) {
    if (CurrentDesktopSession().desktop != DesktopKind::kGnome) return;
    // Anything but a plain true from GnomeShortcutInstalled leaves the desktop untouched.
    if (GnomeShortcutInstalled() != true) return;
    if (record.HotkeyEnabled) {
        AddGnomeToggleShortcut(record.HotkeyModifiers, record.HotkeyVirtualKey, message);
        return;
    }
    QString error;
    if (!RemoveGnomeShortcut(&error) && message) {
        message(QMessageBox::Warning, ErrTitle(),
                QStringLiteral("Unable to remove the GNOME shortcut:\n") + error);
    }
}

}  // namespace kv
