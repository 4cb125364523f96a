#include "settings/show_help_flag.h"

#include "settings/settings_log.h"

#include <QSettings>

namespace kv {
namespace {
const QString kShowHelpKey = QStringLiteral("frmWebBrowserShowHelp");
}

ShowHelpFlag ReadShowHelpFlag(const QString& configFile) {
    const QSettings config(configFile, QSettings::IniFormat);
    const QString value = config.value(kShowHelpKey).toString();
    ShowHelpFlag flag;
    flag.show = value.isEmpty() || value == QLatin1String("1");
    if (value == QLatin1String("1")) flag.written = true;
    if (value == QLatin1String("0")) flag.written = false;
    return flag;
}

bool WriteShowHelpFlag(const QString& configFile, bool show) {
    QSettings config(configFile, QSettings::IniFormat);
    config.setValue(kShowHelpKey, show ? QStringLiteral("1") : QStringLiteral("0"));
    config.sync();
    if (config.status() == QSettings::NoError) return true;
    qCWarning(lcSettings) << "Cannot write" << kShowHelpKey << "to" << configFile << "status"
                          << config.status();
    return false;
}

}  // namespace kv
