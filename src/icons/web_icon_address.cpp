/*
 * Works out where a page's web icon is fetched from. IconLinksScript runs inside the page and
 * returns its LINK elements and base address. IconLinksFromScriptResult turns that result into
 * PageIconLinks, and DeclaredIconHref picks the first icon link's href. WebIconAddresses resolves
 * that href against the base, or else falls back to the site's /favicon.ico, trying https first
 * for https pages.
 */
#include "icons/web_icon_address.h"

#include "platform/web_address.h"
#include "search/search_template.h"

#include <QVariantMap>

namespace kv {
namespace {

constexpr int kDefaultHttpPort = 80;
constexpr int kDefaultHttpsPort = 443;

// The host as the page's location reports it: lower case, with a port that is not the
// scheme's own.
QString LocationHost(const QUrl& pageUrl) {
    QString host = pageUrl.host(QUrl::FullyEncoded).toLower();
    // An IPv6 host holds colons, so it is bracketed, as in "[::1]", before a port can follow it.
    if (host.contains(QLatin1Char(':'))) host = QLatin1Char('[') + host + QLatin1Char(']');
    // port() gives -1 when the address names no port, which counts as the default.
    const int port = pageUrl.port();
    const bool defaultPort =
        port == -1 || (pageUrl.scheme() == QLatin1String("http") && port == kDefaultHttpPort) ||
        (pageUrl.scheme() == QLatin1String("https") && port == kDefaultHttpsPort);
    if (!defaultPort) host += QLatin1Char(':') + QString::number(port);
    return host;
}

}  // namespace

QString IconLinksScript() {
    return QStringLiteral(
        "(function () {"
        "  if (!document) return null;"
        "  var links = [];"
        "  var elements = document.getElementsByTagName('LINK');"
        "  for (var i = 0; i < elements.length; ++i) {"
        "    links.push([elements[i].getAttribute('rel') || '',"
        "                elements[i].getAttribute('href') || '']);"
        "  }"
        "  return {base: document.baseURI, links: links};"
        "})()");
}

PageIconLinks IconLinksFromScriptResult(const QVariant& result) {
    if (result.typeId() != QMetaType::QVariantMap) return {};
    const QVariantMap map = result.toMap();
    PageIconLinks page;
    page.base = QUrl(map.value(QStringLiteral("base")).toString());
    const QVariantList links = map.value(QStringLiteral("links")).toList();
    for (const QVariant& link : links) {
        const QVariantList pair = link.toList();
        // An entry that is not a [rel, href] pair is skipped instead of spoiling the whole result.
        if (pair.size() != 2) continue;
        page.links.append({pair.at(0).toString(), pair.at(1).toString()});
    }
    return page;
}

QString DeclaredIconHref(const QList<IconLink>& links) {
    for (const IconLink& link : links) {
        // simplified() collapses inner runs of blanks, so "Shortcut   Icon" still matches
        // "shortcut icon".
        const QString rel = link.rel.simplified().toLower();
        if (rel == QLatin1String("icon") || rel == QLatin1String("shortcut icon") ||
            rel == QLatin1String("bookmark icon")) {
            // Browsers strip the blanks around an address before reading it.
            return link.href.trimmed();
        }
    }
    return {};
}

QList<QUrl> WebIconAddresses(const QUrl& pageUrl, const QString& declaredHref, const QUrl& base) {
    if (pageUrl.host().isEmpty()) return {};
    if (!declaredHref.isEmpty()) {
        const QUrl declared = (base.isEmpty() ? pageUrl : base).resolved(QUrl(declaredHref));
        if (IsWebAddress(declared.toString())) return {declared};
    }
    // The icon's address is built on the site's domain, as a person would type it.
    const QString domain = GetDomain(LocationHost(pageUrl));
    const QString path =
        (IsIpAddressHost(domain) ? QStringLiteral("://") : QStringLiteral("://www.")) + domain +
        QStringLiteral("/favicon.ico");
    const QUrl plain(QStringLiteral("http") + path);
    // An https page gets the https address first, with plain http kept as the second try.
    if (pageUrl.scheme() == QLatin1String("https")) {
        return {QUrl(QStringLiteral("https") + path), plain};
    }
    return {plain};
}

}  // namespace kv
