/*
 * Maps one key in the per-user config file to a ShowHelpFlag when reading, and maps a bool back to
 * "1" or "0" when writing.
 */
#include "settings/show_help_flag.h"

#include "platform/user_config.h"

namespace kv {

ShowHelpFlag ReadShowHelpFlag(const QString& configFile) {
    const QString value = UserConfig(configFile).Value(ConfigKey::CaptureShowHelp);
    ShowHelpFlag flag;
    flag.show = value.isEmpty() || value == QLatin1String("1");
    if (value == QLatin1String("1")) flag.written = true;
    // For any other text, such as "yes", written stays empty.
    if (value == QLatin1String("0")) flag.written = false;
    return flag;
}

bool WriteShowHelpFlag(const QString& configFile, bool show) {
    return UserConfig(configFile)
        .SetValue(ConfigKey::CaptureShowHelp, show ? QStringLiteral("1") : QStringLiteral("0"));
}

}  // namespace kv
