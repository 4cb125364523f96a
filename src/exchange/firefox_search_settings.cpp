#include "exchange/firefox_search_settings.h"

#include "exchange/data_url.h"
#include "exchange/exchange_log.h"
#include "exchange/mozlz4.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <limits>

namespace kv {
namespace {

bool IsResultsPage(const QJsonObject& url) {
    const QString type = url.value(QLatin1String("type")).toString();
    return type.isEmpty() || type == u"text/html";
}

// The smallest icon: Firefox keeps them by width ("16", or "{"width":16,"height":16}" in older
// files) and, before that, as one address.
QByteArray IconOf(const QJsonObject& engine) {
    const QJsonObject icons = engine.value(QLatin1String("_iconMapObj")).toObject();
    QString smallest;
    int smallestWidth = std::numeric_limits<int>::max();
    for (auto it = icons.begin(); it != icons.end(); ++it) {
        QString width = it.key();
        if (width.startsWith(QLatin1Char('{')))
            width = QString::number(QJsonDocument::fromJson(width.toUtf8())
                                        .object()
                                        .value(QLatin1String("width"))
                                        .toInt());
        bool number = false;
        const int size = width.toInt(&number);
        if (number && size < smallestWidth && DataUrlBytes(it.value().toString())) {
            smallestWidth = size;
            smallest = it.value().toString();
        }
    }
    if (smallest.isEmpty()) smallest = engine.value(QLatin1String("_iconURL")).toString();
    return DataUrlBytes(smallest).value_or(QByteArray());
}

ForeignEngine ToForeignEngine(const QJsonObject& engine) {
    ForeignEngine found;
    found.name = engine.value(QLatin1String("_name")).toString();
    found.charset = engine.value(QLatin1String("_queryCharset")).toString();
    found.iconFile = IconOf(engine);
    for (const QJsonValue& value : engine.value(QLatin1String("_urls")).toArray()) {
        const QJsonObject url = value.toObject();
        if (!IsResultsPage(url)) continue;
        FormEntries params;
        for (const QJsonValue& param : url.value(QLatin1String("params")).toArray()) {
            const QJsonObject pair = param.toObject();
            // Conditional parameters are sent only for Firefox's own purposes.
            if (pair.contains(QLatin1String("condition")) ||
                pair.contains(QLatin1String("purpose")))
                continue;
            params.append({pair.value(QLatin1String("name")).toString(),
                           pair.value(QLatin1String("value")).toString()});
        }
        const QString address = url.value(QLatin1String("template")).toString();
        found.post = url.value(QLatin1String("method"))
                         .toString()
                         .compare(QLatin1String("POST"), Qt::CaseInsensitive) == 0;
        if (found.post) {
            found.address = address;
            found.params = params;
        } else {
            found.address = WithGetParams(address, params);
        }
        break;
    }
    return found;
}

}  // namespace

void ReadFirefoxSearchSettings(const QByteArray& file, ImportSource* source) {
    source->engines.clear();
    QByteArray json;
    source->problem = UnpackMozLz4(file, &json);
    if (!source->problem.isEmpty()) return;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    const QJsonValue engines = document.object().value(QLatin1String("engines"));
    if (error.error != QJsonParseError::NoError || !engines.isArray()) {
        qCWarning(lcExchange) << "Firefox search settings unreadable:" << error.errorString();
        source->problem = QStringLiteral("The file does not hold Firefox's search engines.");
        return;
    }
    for (const QJsonValue& engine : engines.toArray()) {
        if (!engine.isObject()) continue;
        source->engines.push_back(ToForeignEngine(engine.toObject()));
    }
}

}  // namespace kv
