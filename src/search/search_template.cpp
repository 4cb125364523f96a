/*
 * Derives search templates from a captured form submission and keeps field records in a property
 * bag. A GET template is the submitted address with the capture marker swapped for the query
 * placeholder. A POST template decodes the captured body and rebuilds it as a self-submitting page
 * of hidden inputs. Domain helpers propose an engine name from a page address and keep IP hosts
 * whole. Field records are numbered entries under a running Count, each made of four parts joined
 * by a NUL character.
 */
#include "search/search_template.h"

#include "search/charset_text.h"
#include "search/keyword_encoding.h"
#include "search/search_dispatch.h"
#include "store/property_bag.h"

#include <QHostAddress>
#include <QRegularExpression>

namespace kv {
namespace {

const QChar kRecordSeparator(u'\0');

// Plus becomes a blank before percent-decoding, so an encoded "%2B" survives as a literal plus:
// "a+b%2Bc" reads as "a b+c".
QString FormDecodePart(QByteArray part, const QString& charset) {
    return DecodeInCharset(QByteArray::fromPercentEncoding(part.replace('+', ' ')), charset);
}

QString WithPlaceholder(QString text) {
    return text.replace(QLatin1String(kCaptureMarker), QLatin1String(kQueryPlaceholder));
}

}  // namespace

// For "[::1]:8080" the brackets give "::1", and "example.com:80" loses its port at the single
// colon; a bare IPv6 address has several colons and is parsed whole.
bool IsIpAddressHost(const QString& hostAndPort) {
    QString host = hostAndPort;
    if (host.startsWith(QLatin1Char('['))) {
        host = host.mid(1, host.indexOf(QLatin1Char(']')) - 1);
    } else if (host.count(QLatin1Char(':')) == 1) {
        host = host.left(host.indexOf(QLatin1Char(':')));
    }
    return !QHostAddress(host).isNull();
}

QString GetDomain(const QString& address) {
    QString domain = address;
    const qsizetype scheme = domain.indexOf(QLatin1String("://"));
    if (scheme >= 0) domain = domain.mid(scheme + 3);
    const qsizetype slash = domain.indexOf(QLatin1Char('/'));
    if (slash >= 0) domain = domain.left(slash);
    // An address has no domain to cut down to: 127.0.0.1 is not a site called "0".
    if (IsIpAddressHost(domain)) return domain;
    if (domain.count(QLatin1Char('.')) >= 2) {
        const qsizetype last = domain.lastIndexOf(QLatin1Char('.'));
        domain = domain.mid(domain.lastIndexOf(QLatin1Char('.'), last - 1) + 1);
    }
    return domain;
}

QString NameFromURL(const QString& address) {
    QString name = GetDomain(address);
    if (IsIpAddressHost(name)) return name;
    // Drops the last label: "my-search.com" gives "my-search", which the steps below turn into "My
    // Search".
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0) name = name.left(dot);
    name.replace(QLatin1Char('-'), QLatin1Char(' '));
    // A letter after a single blank starts a word; after two blanks in a row it does not,
    // as names proposed so far have always read.
    const auto blankAt = [&name](qsizetype i) { return i >= 0 && name.at(i) == QLatin1Char(' '); };
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (i == 0 || (blankAt(i - 1) && !blankAt(i - 2))) name[i] = name.at(i).toUpper();
    }
    return name;
}

void AddFieldRecord(cData& bag, const QString& kind, const QString& name, const QString& type,
                    const QString& value) {
    // A bag without Count starts at 0, so the first record is keyed "1" and Count becomes "1".
    const int count = bag.GetData(QStringLiteral("Count"), QStringLiteral("0")).toInt() + 1;
    bag.SetData(QStringLiteral("Count"), QString::number(count));
    bag.SetData(QString::number(count), kind.toLower() + kRecordSeparator + name +
                                            kRecordSeparator + type.toLower() + kRecordSeparator +
                                            value);
}

QString FindFieldValue(const cData& bag, const QString& kind, const QString& name,
                       const QString& type) {
    // kind is lower-cased here as AddFieldRecord stores it; name and type are compared as given,
    // against a type that was stored lower-case.
    const int count = bag.GetData(QStringLiteral("Count"), QStringLiteral("0")).toInt();
    for (int i = 1; i <= count; ++i) {
        const QStringList parts = bag.GetData(QString::number(i)).split(kRecordSeparator);
        if (parts.size() < 4) continue;
        if (parts.at(0) == kind.toLower() && parts.at(1) == name && parts.at(2) == type)
            return parts.at(3);
    }
    return {};
}

QString BuildStartTag(const QString& tag, const QList<QPair<QString, QString>>& attributes) {
    if (tag.isEmpty()) return {};
    QString result = QLatin1Char('<') + tag;
    for (const auto& [attribute, value] : attributes) {
        // An empty value drops the whole attribute: {id: form, name: ""} gives <form id="form">.
        if (value.isEmpty()) continue;
        result += QLatin1Char(' ') + attribute + QStringLiteral("=\"") + HtmlEscape(value) +
                  QLatin1Char('"');
    }
    return result + QLatin1Char('>');
}

QByteArray FormUrlEncode(const FormEntries& entries, const QString& charset) {
    QByteArray body;
    for (const auto& [name, value] : entries) {
        if (!body.isEmpty()) body += '&';
        body += FormEncodePart(name, charset) + '=' + FormEncodePart(value, charset);
    }
    return body;
}

FormEntries FormUrlDecode(const QByteArray& body, const QString& charset) {
    FormEntries entries;
    for (const QByteArray& piece : body.split('&')) {
        // Split at the first "=" only, so a value may itself hold "=".
        const qsizetype equals = piece.indexOf('=');
        if (equals < 0) break;
        entries.append({FormDecodePart(piece.left(equals), charset),
                        FormDecodePart(piece.mid(equals + 1), charset)});
    }
    return entries;
}

QString GetTemplate(const QString& submittedAddress) {
    return WithPlaceholder(submittedAddress);
}

QString PostTemplate(const PostForm& form, const QByteArray& body) {
    QString page = QStringLiteral("<html><title>") + HtmlEscape(form.title) +
                   QStringLiteral(
                       "</title><body onload=\"document.getElementById('form')."
                       "submit();\">");
    // accept-charset is left out for UTF-8, as any empty attribute is, so only other charsets are
    // named; the id "form" is what the onload script submits.
    page += BuildStartTag(QStringLiteral("form"),
                          {{QStringLiteral("id"), QStringLiteral("form")},
                           {QStringLiteral("name"), form.name},
                           {QStringLiteral("action"), form.action},
                           {QStringLiteral("method"), form.method},
                           {QStringLiteral("enctype"), form.enctype},
                           {QStringLiteral("accept-charset"),
                            IsUtf8Charset(form.charset) ? QString() : form.charset}});
    // Pairs are decoded in the form's own charset and escaped before the swap, so the placeholder
    // lands in the page unescaped, one hidden input per captured pair in the captured order.
    for (const auto& [name, value] : FormUrlDecode(body, form.charset)) {
        page += QStringLiteral("<input name=\"") + WithPlaceholder(HtmlEscape(name)) +
                QStringLiteral("\" type=\"hidden\" value=\"") + WithPlaceholder(HtmlEscape(value)) +
                QStringLiteral("\">");
    }
    // With scripts turned off nothing submits on load, so a visible button is left for the user to
    // press.
    page += QStringLiteral(
        "<noscript><input type=\"submit\" style=\"text-align: center\" align=\"center\" "
        "id=\"submit\" value=\"Search\"></noscript></form></body></html>");
    return page;
}

}  // namespace kv
