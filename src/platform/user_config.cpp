/*
 * Reads and writes per-user values in an INI file, by default UserConfigFile(), under the key
 * names that ConfigKeyName gives. Each call opens its own QSettings on the file, so no state is
 * held between calls, and each write is synced and checked for errors at once. TakeMarker builds a
 * show-once flag on Value and SetValue.
 */
#include "platform/user_config.h"

#include "platform/paths.h"
#include "platform/platform_log.h"

#include <QSettings>

namespace kv {

QString ConfigKeyName(ConfigKey key) {
    switch (key) {
        case ConfigKey::MakerWebSite:
            return QStringLiteral("Maker/WebSite");
        case ConfigKey::SupportMail:
            return QStringLiteral("Maker/SupportMail");
        case ConfigKey::ReportAddress:
            return QStringLiteral("Maker/ReportAddress");
        case ConfigKey::CaptureHomePage:
            return QStringLiteral("CaptureBrowser/HomePage");
        case ConfigKey::CaptureSearchPage:
            return QStringLiteral("CaptureBrowser/SearchPage");
        case ConfigKey::CaptureShowHelp:
            // Unlike the others this key has no group, so it sits in the file's General section.
            return QStringLiteral("frmWebBrowserShowHelp");
        case ConfigKey::CaptureAddressHistory:
            return QStringLiteral("CaptureBrowser/AddressHistory");
        case ConfigKey::CaptureWindowPlace:
            return QStringLiteral("CaptureBrowser/Window");
        case ConfigKey::CaptureMemoryCeilingMb:
            return QStringLiteral("CaptureBrowser/MemoryCeilingMB");
        case ConfigKey::CaptureLoadSeconds:
            return QStringLiteral("CaptureBrowser/LoadSeconds");
        case ConfigKey::FirstStartDone:
            return QStringLiteral("FirstStartDone");
        case ConfigKey::NoTrayNoticeDone:
            return QStringLiteral("NoTrayNoticeDone");
        case ConfigKey::DesktopHotkeyGuidanceDone:
            return QStringLiteral("DesktopHotkeyGuidanceDone");
    }
    // Reached only for a value outside the enumerators, which then gets an empty key name.
    return {};
}

UserConfig::UserConfig() : file_(UserConfigFile()) {}

UserConfig::UserConfig(QString file) : file_(std::move(file)) {}

QString UserConfig::Value(ConfigKey key) const {
    const QSettings config(file_, QSettings::IniFormat);
    // Trimmed, so a stored " 1 " reads as "1"; a missing key gives an empty string.
    return config.value(ConfigKeyName(key)).toString().trimmed();
}

bool UserConfig::SetValue(ConfigKey key, const QString& value) const {
    QSettings config(file_, QSettings::IniFormat);
    config.setValue(ConfigKeyName(key), value);
    // sync writes at once, so status() tells whether the value reached the file, e.g. AccessError
    // for a read-only file.
    config.sync();
    if (config.status() == QSettings::NoError) return true;
    qCWarning(lcPlatform) << "Cannot write" << ConfigKeyName(key) << "to" << file_ << "status"
                          << config.status();
    return false;
}

QStringList UserConfig::List(ConfigKey key) const {
    const QSettings config(file_, QSettings::IniFormat);
    // toStringList turns a single stored string into a one-item list.
    return config.value(ConfigKeyName(key)).toStringList();
}

bool UserConfig::SetList(ConfigKey key, const QStringList& values) const {
    QSettings config(file_, QSettings::IniFormat);
    config.setValue(ConfigKeyName(key), values);
    config.sync();
    if (config.status() == QSettings::NoError) return true;
    qCWarning(lcPlatform) << "Cannot write" << ConfigKeyName(key) << "to" << file_ << "status"
                          << config.status();
    return false;
}

bool UserConfig::TakeMarker(ConfigKey marker) const {
    // The first call with no marker writes "1" and returns true; later calls find "1" and return
    // false.
    if (Value(marker) == QLatin1String("1")) return false;
    // A marker that cannot be written is taken all the same: what it guards is shown once more
    // at the next start, which beats never showing it.
    (void)SetValue(marker, QStringLiteral("1"));
    return true;
}

}  // namespace kv
