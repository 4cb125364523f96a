/*
 * Helpers for addresses stored by other programs: DataUrlBytes pulls the payload out of a data:
 * address, and WithGetParams appends form fields to an address's query.
 */
#include "exchange/data_url.h"

#include <QUrl>

namespace kv {
namespace {

QString QueryPart(const QString& text) {
    // Percent-encodes all but unreserved characters, braces and "?": "{searchTerms}" stays as it
    // is, while "a b" becomes "a%20b".
    return QString::fromLatin1(QUrl::toPercentEncoding(text, "{}?"));
}

}  // namespace

std::optional<QByteArray> DataUrlBytes(const QString& address) {
    if (!address.startsWith(QLatin1String("data:"), Qt::CaseInsensitive)) return std::nullopt;
    // The header is whatever lies between "data:" and the first comma; the payload is
    // percent-decoded in either form.
    const qsizetype comma = address.indexOf(QLatin1Char(','));
    if (comma < 0) return std::nullopt;
    const QString header = address.mid(5, comma - 5);
    QByteArray payload = QByteArray::fromPercentEncoding(address.mid(comma + 1).toLatin1());
    // Without ";base64" the percent-decoded bytes are the data, even when they are empty.
    if (!header.endsWith(QLatin1String(";base64"), Qt::CaseInsensitive)) return payload;
    // All blanks are removed before decoding. A payload that is not clean base64, or that decodes
    // to nothing, gives no bytes.
    payload = payload.simplified().replace(' ', QByteArray());
    auto decoded = QByteArray::fromBase64Encoding(payload, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.isEmpty()) return std::nullopt;
    return decoded.decoded;
}

QString WithGetParams(QString address, const FormEntries& params) {
    // Looked for once: after the first parameter the address has a query whatever it had.
    bool hasQuery = address.contains(QLatin1Char('?'));
    for (const auto& [name, value] : params) {
        address += hasQuery ? QLatin1Char('&') : QLatin1Char('?');
        hasQuery = true;
        address += QueryPart(name);
        address += QLatin1Char('=');
        address += QueryPart(value);
    }
    return address;
}

}  // namespace kv
