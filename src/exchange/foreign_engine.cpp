#include "exchange/foreign_engine.h"

#include "exchange/data_url.h"
#include "exchange/exchange_log.h"
#include "exchange/post_page_reader.h"
#include "platform/web_address.h"
#include "search/charset_text.h"
#include "search/search_dispatch.h"
#include "store/icon_conversions.h"
#include "store/property_bag.h"

#include <QBuffer>
#include <QImage>
#include <QRegularExpression>
#include <QUrl>

namespace kv {
namespace {

const QRegularExpression& TemplateParameter() {
    static const QRegularExpression parameter(QStringLiteral("\\{([^{}]*)\\}"));
    return parameter;
}

// The text with every template parameter but {searchTerms} filled or dropped; `unknown` gets
// the first parameter that cannot be filled.
QString FillParameters(const QString& text, const QString& charset, QString* unknown) {
    QString filled;
    qsizetype from = 0;
    auto matches = TemplateParameter().globalMatch(text);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        filled += text.mid(from, match.capturedStart() - from);
        from = match.capturedEnd();
        const QString name = match.captured(1);
        if (name == u"searchTerms") {
            filled += QLatin1String(kCaptureMarker);
        } else if (name == u"inputEncoding" || name == u"outputEncoding") {
            filled += charset.isEmpty() ? QStringLiteral("UTF-8") : charset;
        } else if (name == u"language") {
            filled += QLatin1Char('*');
        } else if (!name.endsWith(QLatin1Char('?'))) {
            if (unknown && unknown->isEmpty()) *unknown = match.captured(0);
        }
    }
    return filled + text.mid(from);
}

// A stored address is literal text apart from the keywords' place: braces left in it would be
// read back as template parameters and filled, which changes the address.
bool HasOtherParameters(const ForeignEngine& engine) {
    const auto other = [](const QString& text) {
        auto matches = TemplateParameter().globalMatch(text);
        while (matches.hasNext())
            if (matches.next().captured(1) != u"searchTerms") return true;
        return false;
    };
    if (other(engine.address)) return true;
    for (const auto& [name, value] : engine.params)
        if (other(name) || other(value)) return true;
    return false;
}

bool HasSearchTerms(const ForeignEngine& engine) {
    const QLatin1String terms(kSearchTermsParameter);
    if (!engine.post) return engine.address.contains(terms);
    for (const auto& param : engine.params)
        if (param.second.contains(terms)) return true;
    return false;
}

QString SiteAddress(const QString& address) {
    const QUrl url(address);
    return url.scheme() + QStringLiteral("://") + url.authority() + QLatin1Char('/');
}

QString WithSearchTerms(QString text) {
    return text.replace(QLatin1String(kQueryPlaceholder), QLatin1String(kSearchTermsParameter));
}

QByteArray PngFile(const QImage& picture) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return png;
}

std::optional<ForeignEngine> CannotGiveBack(const EngineFields& fields, const QString& reason,
                                            QString* error) {
    qCWarning(lcExchange) << "Engine" << fields.name << "cannot be given back:" << reason;
    if (error) *error = reason;
    return std::nullopt;
}

}  // namespace

bool TakeIconAddress(const QString& address, ForeignEngine* engine) {
    if (const auto bytes = DataUrlBytes(address)) {
        engine->iconFile = *bytes;
        return true;
    }
    if (!IsWebAddress(address)) return false;
    engine->iconAddress = QUrl(address);
    return true;
}

QString ForeignEngineError(const ForeignEngine& engine) {
    if (engine.name.trimmed().isEmpty()) return QStringLiteral("It has no name.");
    // Checked before the address: "{google:baseURL}search?q=..." is not an address until its
    // browser fills it in, and that is the reason to give.
    QString unknown;
    FillParameters(engine.address, engine.charset, &unknown);
    for (const auto& [name, value] : engine.params) {
        FillParameters(name, engine.charset, &unknown);
        FillParameters(value, engine.charset, &unknown);
    }
    if (!unknown.isEmpty())
        return QStringLiteral("It uses %1, which only the browser it came from can fill in.")
            .arg(unknown);
    const QUrl url(engine.address);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != u"http" && scheme != u"https") || url.host().isEmpty())
        return QStringLiteral("Its address is not an http or https address.");
    if (!HasSearchTerms(engine))
        return QStringLiteral("Its address has no place for the search words.");
    return {};
}

EngineFields ToEngineFields(const ForeignEngine& engine, const QString& fallbackIcon) {
    const QString charset = IsUtf8Charset(engine.charset) ? QString() : engine.charset;
    EngineFields fields;
    fields.name = engine.name.trimmed();
    fields.postMethod = engine.post;
    if (engine.post) {
        FormEntries entries;
        for (const auto& [name, value] : engine.params)
            entries.append(
                {FillParameters(name, charset, nullptr), FillParameters(value, charset, nullptr)});
        fields.data1 = PostTemplate({.title = fields.name,
                                     .action = FillParameters(engine.address, charset, nullptr),
                                     .method = QStringLiteral("post"),
                                     .charset = charset},
                                    FormUrlEncode(entries, charset));
    } else {
        fields.data1 = GetTemplate(FillParameters(engine.address, charset, nullptr));
    }
    cData bag;
    bag.SetData(QStringLiteral("URL"), SiteAddress(engine.address));
    bag.SetData(QLatin1String(kCharsetKey), charset.isEmpty() ? QStringLiteral("UTF-8") : charset);
    fields.data2 = EncodeFormData(bag);
    QImage picture;
    if (!engine.iconFile.isEmpty())
        picture = BlobToPicture(QString::fromLatin1(engine.iconFile.toBase64()));
    fields.icon = picture.isNull() ? fallbackIcon : PictureToBlob(picture);
    return fields;
}

std::optional<ForeignEngine> FromEngineFields(const EngineFields& fields, QString* error) {
    ForeignEngine engine{.name = fields.name, .post = fields.postMethod};
    engine.charset = DecodeFormData(fields.data2).GetData(QLatin1String(kCharsetKey));
    if (fields.postMethod) {
        const std::optional<PostPage> page = ReadPostPage(fields.data1);
        if (!page)
            return CannotGiveBack(fields, QStringLiteral("Its form page has no form to send."),
                                  error);
        engine.address = WithSearchTerms(page->action);
        if (!page->charset.isEmpty()) engine.charset = page->charset;
        for (const auto& [name, value] : page->fields)
            engine.params.append({WithSearchTerms(name), WithSearchTerms(value)});
    } else {
        engine.address = WithSearchTerms(fields.data1);
    }
    if (IsUtf8Charset(engine.charset)) engine.charset.clear();
    if (HasOtherParameters(engine))
        return CannotGiveBack(
            fields,
            QStringLiteral("Its address holds braces that other programs would read as template "
                           "parameters."),
            error);
    if (const QString reason = ForeignEngineError(engine); !reason.isEmpty())
        return CannotGiveBack(fields, reason, error);
    if (!fields.icon.isEmpty()) {
        const QImage picture = BlobToPicture(fields.icon);
        if (picture.isNull())
            qCWarning(lcExchange) << "Engine" << fields.name
                                  << "has an unreadable icon; given back without it";
        else
            engine.iconFile = PngFile(picture);
    }
    return engine;
}

}  // namespace kv
