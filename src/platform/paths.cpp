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
    const QString inTemp =
        PrivateFolder(QDir::tempPath(), QStringLiteral("Korvalen-%1").arg(::geteuid()));
    if (!inTemp.isEmpty()) return inTemp;
    // Another user can take our predictable name in the shared temporary folder first; the
    // data folder is out of their reach.
    const QString data = DataFolder();
    if (!QDir().mkpath(data)) {
        qCWarning(lcPlatform) << "Cannot create the data folder" << data;
        return {};
    }
    const QString inData = PrivateFolder(data, QStringLiteral("Runtime"));
    if (!inData.isEmpty()) {
        qCInfo(lcPlatform) << "No private folder of ours in the temporary folder; using" << inData;
    }
    return inData;
}

QString ExecutablePath() {
    const QString path = QCoreApplication::applicationFilePath();
    if (!path.isEmpty()) return path;
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

}  // namespace kv
