/*
 * Records one-time flags as the value "1" under their key in the user's INI configuration file.
 */
#include "app/config_marker.h"

#include "platform/paths.h"

#include <QSettings>

namespace kv {

bool TakeConfigMarker(const QString& key) {
    QSettings config(UserConfigFile(), QSettings::IniFormat);
    // Any other stored value, or none, counts as not yet taken.
    if (config.value(key).toString() == QLatin1String("1")) return false;
    config.setValue(key, QStringLiteral("1"));
    config.sync();
    return true;
}

}  // namespace kv
