#include "exchange/data_url.h"

#include <QUrl>

namespace kv {

QByteArray DataUrlBytes(const QString& address) {
    if (!address.startsWith(QLatin1String("data:"), Qt::CaseInsensitive)) return {};
    const qsizetype comma = address.indexOf(QLatin1Char(','));
    if (comma < 0) return {};
    const QString header = address.mid(5, comma - 5);
    const QByteArray data = QByteArray::fromPercentEncoding(address.mid(comma + 1).toLatin1());
    if (!header.endsWith(QLatin1String(";base64"), Qt::CaseInsensitive)) return data;
    auto decoded = QByteArray::fromBase64Encoding(data);
    return decoded ? *decoded : QByteArray();
}

}  // namespace kv
