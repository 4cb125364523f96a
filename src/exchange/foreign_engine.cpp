/*
 * Converts between ForeignEngine, the form every import source produces, and EngineFields, the row
 * the store keeps. ForeignEngineError decides whether an engine can be imported. It first runs the
 * address and fields through FillParameters to find any template parameter that cannot be filled,
 * then checks the address. ToEngineFields builds the GET or POST template, the property bag with
 * site address, charset and keywords, and the icon blob. FromEngineFields goes the other way: it
 * reads the stored template, turns the stored placeholder back into {searchTerms} and applies the
 * same checks before an engine is given to other programs.
 */
#include "exchange/foreign_engine.h"

#include "exchange/data_url.h"
#include "exchange/exchange_log.h"
#include "platform/web_address.h"
#include "search/charset_text.h"
#include "search/post_page_reader.h"
#include "search/search_dispatch.h"
#include "store/engine_keywords.h"
#include "store/icon_conversions.h"
#include "store/property_bag.h"

#include <QBuffer>
#include <QHash>
#include <QImage>
#include <QRegularExpression>
#include <QUrl>

namespace kv {
namespace {

const QRegularExpression& TemplateParameter() {
    // Matches one brace pair with no brace inside, capturing the name without braces: "{count?}"
    // gives "count?". Being a function-local static, the pattern is built once.
    static const QRegularExpression parameter(QStringLiteral("\\{([^{}]*)\\}"));
    return parameter;
}

// Chromium's own parameters it fills for a plain search of typed words: its Google address, and
// nothing for those that carry what the browser knows of a suggestion, a prefetch, a field trial
// or an installation (no RLZ, no search client in Chromium). "sourceid" is what the desktop
// browser always sends.
const QHash<QString, QString>& ChromiumPlainSearchValues() {
    // Keys are the captured names, without braces. An empty value drops the parameter from the
    // text; it is still counted as filled.
    static const QHash<QString, QString> values{
        {QStringLiteral("google:baseURL"), QStringLiteral("https://www.google.com/")},
        {QStringLiteral("google:pathWildcard"), QString()},
        {QStringLiteral("google:sourceId"), QStringLiteral("sourceid=chrome&")},
        {QStringLiteral("google:RLZ"), QString()},
        {QStringLiteral("google:originalQueryForSuggestion"), QString()},
        {QStringLiteral("google:assistedQueryStats"), QString()},
        {QStringLiteral("google:searchFieldtrialParameter"), QString()},
        {QStringLiteral("google:language"), QString()},
        {QStringLiteral("google:prefetchSource"), QString()},
        {QStringLiteral("google:searchClient"), QString()},
        {QStringLiteral("google:searchSource"), QString()},
        {QStringLiteral("google:contextualSearchVersion"), QString()},
        {QStringLiteral("google:inputType"), QString()},
        {QStringLiteral("google:cursorPosition"), QString()},
    };
    return values;
}

// Why a parameter cannot be filled, in words for the user; empty when it can.
QString UnfillableReason(const QString& parameter) {
    // Strips the braces: "{moz:locale}" gives "moz:locale" for the prefix test, while the message
    // quotes the braced form.
    const QString name = parameter.mid(1, parameter.size() - 2);
    if (name.startsWith(QLatin1String("google:")) || name.startsWith(QLatin1String("moz:")))
        return QStringLiteral(
                   "It uses %1, which needs the state of the browser it came from (a page, a "
                   "picture or a suggestion).")
            .arg(parameter);
    return QStringLiteral("It uses %1, a template parameter Korvalen cannot fill in.")
        .arg(parameter);
}

// The text with every template parameter but {searchTerms} filled or dropped as the browsers
// fill them for a plain search (the first page of results, 20 of them, OpenSearch's optional
// parameters left empty); `unknown` gets the first parameter that cannot be filled.
QString FillParameters(const QString& text, const QString& charset, QString* unknown) {
    QString filled;
    filled.reserve(text.size());
    qsizetype from = 0;
    auto matches = TemplateParameter().globalMatch(text);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        // Copies the literal text between the previous match and this one.
        filled += QStringView(text).mid(from, match.capturedStart() - from);
        from = match.capturedEnd();
        const QString name = match.captured(1);
        if (name == u"searchTerms") {
            filled += QLatin1String(kCaptureMarker);
        } else if (name == u"inputEncoding") {
            filled += charset.isEmpty() ? QStringLiteral("UTF-8") : charset;
        } else if (name == u"outputEncoding") {
            filled += QStringLiteral("UTF-8");
        } else if (name == u"language") {
            filled += QLatin1Char('*');
        } else if (name == u"startPage" || name == u"startIndex") {
            filled += QLatin1Char('1');
        } else if (name == u"count") {
            filled += QStringLiteral("20");
        } else if (const auto chromium = ChromiumPlainSearchValues().constFind(name);
                   chromium != ChromiumPlainSearchValues().constEnd()) {
            filled += *chromium;
        } else if (!name.endsWith(QLatin1Char('?'))) {
            // Only the first unknown parameter is kept, because it is written only while `unknown`
            // is still empty.
            if (unknown && unknown->isEmpty()) *unknown = match.captured(0);
        }
    }
    // The text after the last match.
    filled += QStringView(text).mid(from);
    return filled;
}

// A stored address is literal text apart from the keywords' place: braces left in it would be
// read back as template parameters and filled, which changes the address.
bool HasOtherParameters(const ForeignEngine& engine) {
    // Unlike FillParameters, every braced name other than searchTerms counts here, including
    // optional and known ones.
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
    // For GET the marker must be in the address; for POST it counts only in a field's value, not
    // in the action or a field's name.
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
    // Turns the stored row's placeholder back into the exchange marker, wherever it occurs.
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
    // Logs the reason and returns nothing, so a caller can return the result directly.
    qCWarning(lcExchange) << "Engine" << fields.name << "cannot be given back:" << reason;
    if (error) *error = reason;
    return std::nullopt;
}

}  // namespace

bool TakeIconAddress(const QString& address, ForeignEngine* engine) {
    // A data: address is tried first; when neither kind matches, the engine is left untouched.
    if (const auto bytes = DataUrlBytes(address)) {
        engine->iconFile = *bytes;
        return true;
    }
    if (!IsWebAddress(address)) return false;
    engine->iconAddress = QUrl(address);
    return true;
}

QString ForeignEngineError(const ForeignEngine& engine) {
    // A name of only spaces counts as none.
    if (engine.name.trimmed().isEmpty()) return QStringLiteral("It has no name.");
    if (!engine.unusable.isEmpty()) return engine.unusable;
    // Checked before the address: "{google:baseURL}search?q=..." is not an address until its
    // browser fills it in, and that is the reason to give.
    QString unknown;
    const QString address = FillParameters(engine.address, engine.charset, &unknown);
    for (const auto& [name, value] : engine.params) {
        // Field names and values are filled only to collect unknown parameters; their filled text
        // is discarded.
        FillParameters(name, engine.charset, &unknown);
        FillParameters(value, engine.charset, &unknown);
    }
    // Unfillable parameters are reported before the address, since a "{google:baseURL}" address is
    // not valid until filled.
    if (!unknown.isEmpty()) return UnfillableReason(unknown);
    const QUrl url(address);
    const QString scheme = url.scheme().toLower();
    // The filled address is checked, so an address built on {google:baseURL} passes as https.
    if (!url.isValid() || (scheme != u"http" && scheme != u"https") || url.host().isEmpty())
        return QStringLiteral("Its address is not an http or https address.");
    // Checked on the unfilled engine, where the {searchTerms} marker is still present.
    if (!HasSearchTerms(engine))
        return QStringLiteral("Its address has no place for the search words.");
    return {};
}

EngineFields ToEngineFields(const ForeignEngine& engine, const QString& fallbackIcon) {
    // UTF-8 under any of its names becomes empty, so the row carries only a charset other than
    // UTF-8 in the template; the bag below still records "UTF-8".
    const QString charset = IsUtf8Charset(engine.charset) ? QString() : engine.charset;
    EngineFields fields;
    fields.name = engine.name.trimmed();
    fields.postMethod = engine.post;
    if (engine.post) {
        FormEntries entries;
        for (const auto& [name, value] : engine.params)
            entries.append(
                {FillParameters(name, charset, nullptr), FillParameters(value, charset, nullptr)});
        // Every part of a POST engine is filled the same way: the action, each field name and each
        // value. The fields are then form-encoded in the engine's charset.
        fields.data1 = PostTemplate({.title = fields.name,
                                     .action = FillParameters(engine.address, charset, nullptr),
                                     .method = QStringLiteral("post"),
                                     .charset = charset},
                                    FormUrlEncode(entries, charset));
    } else {
        fields.data1 = GetTemplate(FillParameters(engine.address, charset, nullptr));
    }
    cData bag;
    bag.SetData(QStringLiteral("URL"),
                SiteAddress(FillParameters(engine.address, charset, nullptr)));
    bag.SetData(QLatin1String(kCharsetKey), charset.isEmpty() ? QStringLiteral("UTF-8") : charset);
    // The keywords are attached to the encoded bag, so they are stored with the row.
    fields.data2 = WithEngineKeywords(EncodeFormData(bag), engine.keywords);
    QImage picture;
    if (!engine.iconFile.isEmpty())
        picture = BlobToPicture(QString::fromLatin1(engine.iconFile.toBase64()));
    fields.icon = picture.isNull() ? fallbackIcon : PictureToBlob(picture);
    return fields;
}

std::optional<ForeignEngine> FromEngineFields(const EngineFields& fields, QString* error) {
    ForeignEngine engine{.name = fields.name, .post = fields.postMethod};
    // The bag's charset is the starting point; a POST page that names its own charset overrides it
    // below.
    engine.charset = DecodeFormData(fields.data2).GetData(QLatin1String(kCharsetKey));
    engine.keywords = EngineKeywords(fields.data2);
    if (fields.postMethod) {
        const std::optional<PostPage> page = ReadPostPage(fields.data1);
        if (!page)
            return CannotGiveBack(fields, QStringLiteral("Its form page has no form to send."),
                                  error);
        // The action, each field name and each value all have the stored placeholder turned back
        // into {searchTerms}.
        engine.address = WithSearchTerms(page->action);
        if (!page->charset.isEmpty()) engine.charset = page->charset;
        for (const auto& [name, value] : page->fields)
            engine.params.append({WithSearchTerms(name), WithSearchTerms(value)});
    } else {
        engine.address = WithSearchTerms(fields.data1);
    }
    // Normalised as on import, so UTF-8 is given back as an empty charset.
    if (IsUtf8Charset(engine.charset)) engine.charset.clear();
    // Checked before ForeignEngineError: braces left in a stored address would be filled by
    // whoever imports it, which changes the address.
    if (HasOtherParameters(engine))
        return CannotGiveBack(
            fields,
            QStringLiteral("Its address holds braces that other programs would read as template "
                           "parameters."),
            error);
    if (const QString reason = ForeignEngineError(engine); !reason.isEmpty())
        return CannotGiveBack(fields, reason, error);
    // An unreadable icon is not a reason to refuse: the engine is given back without it.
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
