#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace kv {

// Where a host name is looked up: the engine's host-resolver rules ("MAP <pattern> <host>[:port]"
// and "EXCLUDE <pattern>", separated by commas, patterns with * and ?), applied by the proxy in
// front of the engine, which resolves every name the engine asks for.
class HostRules {
public:
    struct Target {
        QString host;
        quint16 port = 0;
    };

    // Rules it cannot read are left out, each logged.
    static HostRules Parse(const QString& text);

    // Where `host`:`port` is reached: the first MAP rule that matches the host (or host:port)
    // rewrites it, unless an EXCLUDE rule matches the host. Empty when a rule maps the name to
    // "~NOTFOUND".
    std::optional<Target> Map(const QString& host, quint16 port) const;
    bool IsEmpty() const { return maps_.isEmpty(); }

private:
    struct MapRule {
        QString pattern;
        QString host;
        std::optional<quint16> port;
    };
    QList<MapRule> maps_;
    QStringList exclusions_;
};

}  // namespace kv
