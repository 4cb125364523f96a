/*
 * Turns comma-separated rule text into exclusion patterns and MAP rules, then says where a host
 * and port are reached. Map tests every exclusion first, then the MAP rules in the order written,
 * the first match winning; both use one wildcard matcher.
 */
#include "capture/host_rules.h"

#include "platform/capture_link/capture_log.h"

namespace kv {
namespace {

// The shell-like patterns of the rules: * is any run of characters, ? any one; case does not
// count in host names.
bool Matches(QStringView pattern, QStringView text) {
    qsizetype p = 0, t = 0, star = -1, resume = 0;
    while (t < text.size()) {
        if (p < pattern.size() &&
            (pattern[p] == u'?' || pattern[p].toLower() == text[t].toLower())) {
            ++p;
            ++t;
        } else if (p < pattern.size() && pattern[p] == u'*') {
            star = p++;
            resume = t;
        } else if (star >= 0) {
            p = star + 1;
            t = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == u'*') ++p;
    // Stars left at the end of the pattern match the empty rest of the text.
    return p == pattern.size();
}

// An IPv6 address is bracketed so the port stays apart: "::1" with 443 gives "[::1]:443".
QString HostAndPort(const QString& host, quint16 port) {
    const QString shown = host.contains(u':') ? u'[' + host + u']' : host;
    return shown + u':' + QString::number(port);
}

}  // namespace

HostRules HostRules::Parse(const QString& text) {
    HostRules rules;
    for (const QString& rule : text.split(u',', Qt::SkipEmptyParts)) {
        const QStringList parts = rule.simplified().split(u' ', Qt::SkipEmptyParts);
        if (parts.size() == 2 && parts.at(0).compare(u"EXCLUDE", Qt::CaseInsensitive) == 0) {
            rules.exclusions_.append(parts.at(1));
            continue;
        }
        if (parts.size() != 3 || parts.at(0).compare(u"MAP", Qt::CaseInsensitive) != 0) {
            qCWarning(lcCapture) << "a host rule that cannot be read is left out:" << rule;
            continue;
        }
        MapRule map{parts.at(1), parts.at(2), std::nullopt};
        // host, host:port, [v6 address] or [v6 address]:port
        const QString& replacement = parts.at(2);
        const qsizetype bracket = replacement.lastIndexOf(u']');
        const qsizetype colon = replacement.lastIndexOf(u':');
        // An unbracketed address with more than one colon, such as "::1", is IPv6 with no port, so
        // its last colon is not read as a port separator.
        const bool bareV6 = bracket < 0 && replacement.count(u':') > 1;
        // For "[::1]:8080" the last colon (5) follows the bracket (4), so 8080 is the port and
        // "[::1]" the host, whose brackets are dropped below.
        if (colon > bracket && !bareV6) {
            bool ok = false;
            const uint port = replacement.mid(colon + 1).toUInt(&ok);
            if (!ok || port == 0 || port > 65535) {
                qCWarning(lcCapture) << "a host rule with a bad port is left out:" << rule;
                continue;
            }
            map.host = replacement.left(colon);
            map.port = static_cast<quint16>(port);
        }
        if (map.host.startsWith(u'[') && map.host.endsWith(u']'))
            map.host = map.host.mid(1).chopped(1);
        rules.maps_.append(map);
    }
    return rules;
}

std::optional<HostRules::Target> HostRules::Map(const QString& host, quint16 port) const {
    // Exclusions are tested against the bare host only and leave it as asked, even where a MAP
    // rule would match.
    for (const QString& pattern : exclusions_)
        if (Matches(pattern, host)) return Target{host, port};
    const QString both = HostAndPort(host, port);
    for (const MapRule& rule : maps_) {
        if (!Matches(rule.pattern, host) && !Matches(rule.pattern, both)) continue;
        if (rule.host == u"~NOTFOUND") return std::nullopt;
        // A rule without a port keeps the port asked for.
        return Target{rule.host, rule.port.value_or(port)};
    }
    return Target{host, port};
}

}  // namespace kv
