#include "platform/paths.h"

#include "platform/platform_log.h"
#include "platform/private_folder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <unistd.h>

namespace kv {

QString DataFolder() {
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty()) return QStringLiteral("Korvalen/");
    if (!base.endsWith(QLatin1Char('/'))) base += QLatin1Char('/');
    return base + QStringLiteral("Korvalen/");
}

QString StorePathIn(const QString& dataFolder) {
    return dataFolder + QStringLiteral("Data.kvd");
}

QString UserConfigFile() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Ostrevane/Korvalen.conf");
}

QString RuntimeFolder() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // A variable carried over from another account (su, sudo -E) names that user's folder.
    if (IsOwnFolder(runtime)) return runtime;
    if (!runtime.isEmpty()) {
        qCInfo(lcPlatform) << "XDG_RUNTIME_DIR" << runtime << "is not this user's own folder";
    }
    return PrivateFolder(QDir::tempPath(), QStringLiteral("Korvalen-%1").arg(::geteuid()));
}

QString ExecutablePath() {
    const QString path = QCoreApplication::applicationFilePath();
    if (!path.isEmpty()) return path;
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

}  // namespace kv
