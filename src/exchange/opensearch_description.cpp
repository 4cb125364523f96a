/*
 * Parses an OpenSearch description into a ForeignEngine. ReadElements streams the XML, refusing
 * DTD features and any root that is not a description, and collects the root's children into
 * DescriptionElements. ReadOpenSearchDescription then picks the first results-page Url and checks
 * its method. It builds the name, charset and address or POST fields, runs ForeignEngineError and
 * only then takes an icon. Each refusal goes through Refused, which logs the reason and writes it
 * to `error`. ReadOpenSearchDescriptionFile reads at most one byte beyond the size bound and
 * passes the bytes on.
 */
#include "exchange/opensearch_description.h"

#include "exchange/data_url.h"
#include "exchange/exchange_log.h"
#include "platform/web_address.h"
#include "search/charset_text.h"

#include <QFile>
#include <QStringEncoder>
#include <QUrl>
#include <QXmlStreamReader>

#include <optional>
#include <vector>

namespace kv {
namespace {

// One Url element as read: attributes trimmed, the method lower-cased, and its Param children in
// document order.
struct UrlElement {
    QString type;
    QString rel;
    QString method;
    QString address;
    FormEntries params;
};

struct ImageElement {
    // Zero when the width attribute is missing or not a whole number.
    int width = 0;
    QString source;
};

struct DescriptionElements {
    QString shortName;
    QString longName;
    QString description;
    QString inputEncoding;
    std::vector<UrlElement> urls;
    std::vector<ImageElement> images;
};

QString Attribute(const QXmlStreamReader& xml, QLatin1String name) {
    // A missing attribute gives an empty string.
    return xml.attributes().value(name).toString().trimmed();
}

UrlElement ReadUrl(QXmlStreamReader& xml) {
    UrlElement url{.type = Attribute(xml, QLatin1String("type")),
                   .rel = Attribute(xml, QLatin1String("rel")),
                   .method = Attribute(xml, QLatin1String("method")).toLower(),
                   .address = Attribute(xml, QLatin1String("template")),
                   .params = {}};
    // Each child, a Param or not, is skipped to its end, so anything nested inside it cannot
    // derail the loop. Param names and values are kept untrimmed.
    while (xml.readNextStartElement()) {
        if (xml.name() == u"Param")
            url.params.append({xml.attributes().value(QLatin1String("name")).toString(),
                               xml.attributes().value(QLatin1String("value")).toString()});
        xml.skipCurrentElement();
    }
    return url;
}

// A name the keywords can be encoded in. Others are passed over: the site then gets UTF-8, the
// encoding a description without InputEncoding means, and no odd name reaches the stored row.
bool IsKnownCharset(const QString& name) {
    if (name.isEmpty()) return false;
    // A name counts as known when it is a UTF-8 spelling or when QStringEncoder can build an
    // encoder for it.
    if (IsUtf8Charset(name) || QStringEncoder(name.toLatin1().constData()).isValid()) return true;
    qCInfo(lcExchange) << "OpenSearch InputEncoding passed over, not a known charset:"
                       << name.left(80);
    return false;
}

void ReadChildren(QXmlStreamReader& xml, DescriptionElements& elements) {
    while (xml.readNextStartElement()) {
        const QStringView name = xml.name();
        if (name == u"ShortName") {
            // Text inside nested child elements is ignored.
            elements.shortName = xml.readElementText(QXmlStreamReader::SkipChildElements).trimmed();
        } else if (name == u"Description") {
            elements.description =
                xml.readElementText(QXmlStreamReader::SkipChildElements).trimmed();
        } else if (name == u"LongName") {
            elements.longName = xml.readElementText(QXmlStreamReader::SkipChildElements).trimmed();
        } else if (name == u"InputEncoding") {
            const QString encoding =
                xml.readElementText(QXmlStreamReader::SkipChildElements).trimmed();
            // The first known InputEncoding wins; later ones, and unknown ones, are ignored.
            if (elements.inputEncoding.isEmpty() && IsKnownCharset(encoding))
                elements.inputEncoding = encoding;
        } else if (name == u"Url") {
            elements.urls.push_back(ReadUrl(xml));
        } else if (name == u"Image") {
            const int width = Attribute(xml, QLatin1String("width")).toInt();
            elements.images.push_back(
                {width, xml.readElementText(QXmlStreamReader::SkipChildElements).trimmed()});
        } else {
            xml.skipCurrentElement();
        }
    }
}

// A DTD could make a reader fetch files or expand entities without end; no description needs
// one, so anything beyond a bare <!DOCTYPE name> is refused: an outside DTD, entities, and an
// internal subset (which could hide parameter entities).
bool DeclaresEntities(const QXmlStreamReader& xml) {
    // An internal subset appears as "[" in the DTD token's text, so that character alone refuses
    // the document.
    return !xml.entityDeclarations().isEmpty() || !xml.dtdSystemId().isEmpty() ||
           !xml.dtdPublicId().isEmpty() || xml.text().contains(QLatin1Char('['));
}

bool IsDescriptionRoot(QStringView name) {
    // "SearchPlugin" is the older name of the same root that some sites still publish.
    return name == u"OpenSearchDescription" || name == u"SearchPlugin";
}

// The description's elements, or the reason there are none.
QString ReadElements(const QByteArray& document, DescriptionElements& elements) {
    QXmlStreamReader xml(document);
    bool sawRoot = false;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::DTD && DeclaresEntities(xml))
            return QStringLiteral(
                "The description declares entities or an outside DTD, which are not read for "
                "safety.");
        if (token != QXmlStreamReader::StartElement) continue;
        // The first start element must be the root, and any start element seen after the root has
        // been read is refused.
        if (sawRoot || !IsDescriptionRoot(xml.name()))
            return QStringLiteral("The file is not an OpenSearch description.");
        sawRoot = true;
        ReadChildren(xml, elements);
    }
    // The loop ends at the first parse error, so it is reported here with its line.
    if (xml.hasError())
        return QStringLiteral("The description is not well-formed XML (line %1: %2).")
            .arg(xml.lineNumber())
            .arg(xml.errorString());
    if (!sawRoot) return QStringLiteral("The file is not an OpenSearch description.");
    return {};
}

bool IsResultsPage(const UrlElement& url) {
    // Parameters after ";" are ignored: "text/html; charset=UTF-8" counts as text/html.
    const QString mediaType = url.type.section(QLatin1Char(';'), 0, 0).trimmed().toLower();
    const QStringList rels = url.rel.toLower().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // A Url without rel counts as a results page; otherwise "results" must be one of its
    // space-separated values.
    return mediaType == u"text/html" && (rels.isEmpty() || rels.contains(u"results"));
}

bool IsSearchFormOnly(const UrlElement& url) {
    const QString mediaType = url.type.section(QLatin1Char(';'), 0, 0).trimmed().toLower();
    return mediaType == u"text/html" &&
           url.rel.toLower().split(QLatin1Char(' '), Qt::SkipEmptyParts).contains(u"searchform");
}

// ShortName may hold no more than 16 characters and LongName 48; a longer name is cut there and
// continued in the next (as Korvalen writes it, the whole name last in Description). Only a
// name cut at its bound continues: elsewhere LongName and Description are other texts.
QString EngineName(const DescriptionElements& elements) {
    constexpr qsizetype kMaxShortName = 16;
    constexpr qsizetype kMaxLongName = 48;
    QString name = elements.shortName;
    // A ShortName of 14 characters or fewer is taken as whole. "Example Encyclop" (16) followed by
    // LongName "Example Encyclopedia Online" gives the LongName. The same rule takes Description
    // over a LongName of 47 or more characters.
    if (name.size() < kMaxShortName - 1 || !elements.longName.startsWith(name)) return name;
    name = elements.longName;
    if (name.size() >= kMaxLongName - 1 && elements.description.startsWith(name))
        name = elements.description;
    return name;
}

// Of the usable images, the first 16 pixels wide, else the first one.
void TakeIcon(const std::vector<ImageElement>& images, ForeignEngine& engine) {
    const ImageElement* chosen = nullptr;
    for (const ImageElement& image : images) {
        if (!DataUrlBytes(image.source) && !IsWebAddress(image.source)) {
            qCInfo(lcExchange) << "OpenSearch image left out, neither data nor web address:"
                               << image.source.left(80);
            continue;
        }
        // The first usable image is kept unless a later one is 16 wide and the kept one is not.
        if (!chosen || (chosen->width != 16 && image.width == 16)) chosen = &image;
    }
    // The chosen source was already checked as a data or web address, so TakeIconAddress takes it.
    if (chosen) TakeIconAddress(chosen->source, &engine);
}

// Returning std::nullopt_t lets each caller return it as an empty optional.
std::nullopt_t Refused(const QString& reason, QString* error) {
    qCWarning(lcExchange) << "OpenSearch description refused:" << reason;
    if (error) *error = reason;
    return std::nullopt;
}

}  // namespace

std::optional<ForeignEngine> ReadOpenSearchDescription(const QByteArray& document, QString* error) {
    // Checked before parsing, so an oversized document is never handed to the XML reader.
    if (document.size() > kMaxOpenSearchDescriptionBytes)
        return Refused(QStringLiteral("The description is larger than %1 KiB.")
                           .arg(kMaxOpenSearchDescriptionBytes / 1024),
                       error);
    DescriptionElements elements;
    if (const QString unread = ReadElements(document, elements); !unread.isEmpty())
        return Refused(unread, error);

    const UrlElement* page = nullptr;
    for (const UrlElement& url : elements.urls) {
        // The first results-page Url is used; later ones are ignored.
        if (IsResultsPage(url)) {
            page = &url;
            break;
        }
    }
    if (!page) {
        // A description offering only a search form gets its own reason, as it names no address
        // that returns results.
        for (const UrlElement& url : elements.urls)
            if (IsSearchFormOnly(url))
                return Refused(QStringLiteral("The description names only the site's search "
                                              "page (rel=\"searchform\"), not an address that "
                                              "gives results for the search words."),
                               error);
        return Refused(
            QStringLiteral("The description has no search address for web pages (text/html)."),
            error);
    }
    // An empty method means GET; only get and post, already lower-cased, are accepted.
    if (!page->method.isEmpty() && page->method != u"get" && page->method != u"post")
        return Refused(QStringLiteral("Its search address is sent with the method \"%1\", "
                                      "which is not supported.")
                           .arg(page->method),
                       error);

    ForeignEngine engine;
    engine.name = EngineName(elements);
    engine.charset = elements.inputEncoding;
    engine.post = page->method == u"post";
    if (engine.post) {
        engine.address = page->address;
        engine.params = page->params;
    } else {
        engine.address = WithGetParams(page->address, page->params);
    }
    // The engine is checked before the icon is taken, so a refused description fetches no icon.
    if (const QString refused = ForeignEngineError(engine); !refused.isEmpty())
        return Refused(refused, error);
    TakeIcon(elements.images, engine);
    return engine;
}

std::optional<ForeignEngine> ReadOpenSearchDescriptionFile(const QString& path, QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Refused(QStringLiteral("The file cannot be read: %1").arg(file.errorString()),
                       error);
    // One byte beyond the bound is enough to know the file is too large.
    const QByteArray document = file.read(kMaxOpenSearchDescriptionBytes + 1);
    // A read error after a successful open is refused too, rather than parsing a partial document.
    if (file.error() != QFileDevice::NoError)
        return Refused(QStringLiteral("The file cannot be read: %1").arg(file.errorString()),
                       error);
    return ReadOpenSearchDescription(document, error);
}

}  // namespace kv
