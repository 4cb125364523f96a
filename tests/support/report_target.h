#pragma once

#include "platform/maker_addresses.h"
#include "platform/paths.h"

#include <QHostAddress>
#include <QSettings>
#include <QString>
#include <QTcpServer>

// Where the test's website reports go. Header-only: its users link kv_platform.
namespace kvtest {

// Writes Maker/ReportAddress into the test home's config file.
inline void PointReportsAt(const QString& address) {
    QSettings config(kv::UserConfigFile(), QSettings::IniFormat);
    config.setValue(QStringLiteral("Maker/ReportAddress"), address);
}

// A report address on 127.0.0.1 where nothing listens.
inline QString ClosedPortReportAddress() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return QStringLiteral("http://127.0.0.1:%1/korvalen/report-site").arg(port);
}

}  // namespace kvtest
