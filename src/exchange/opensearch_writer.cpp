/*
 * Builds an OpenSearch 1.1 description in memory with QXmlStreamWriter. The elements go in a fixed
 * order inside one OpenSearchDescription root in the OpenSearch namespace. The name is written up
 * to three times, each copy cut to its element's bound by Cut. The icon is embedded as a base64
 * data: URL, and a POST engine's params become Param children of its single Url.
 */
#include "exchange/opensearch_writer.h"

#include <QXmlStreamWriter>

namespace kv {
namespace {

// OpenSearch 1.1 bounds.
constexpr qsizetype kMaxShortName = 16;
// Character bounds, counted in UTF-16 units as QString sizes are.
constexpr qsizetype kMaxLongName = 48;
constexpr qsizetype kMaxDescription = 1024;

// The first `length` characters, not splitting a surrogate pair.
QString Cut(const QString& text, qsizetype length) {
    if (text.size() <= length) return text;
    // If the last kept unit is the first half of a pair, one unit fewer is kept. For example, a
    // 16-unit cut whose 16th unit is a high surrogate gives 15 units, so the result never ends in
    // half a character.
    if (text.at(length - 1).isHighSurrogate()) --length;
    return text.left(length);
}

}  // namespace

QByteArray WriteOpenSearchDescription(const ForeignEngine& engine) {
    QByteArray document;
    QXmlStreamWriter xml(&document);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeDefaultNamespace(QStringLiteral("http://a9.com/-/spec/opensearch/1.1/"));
    xml.writeStartElement(QStringLiteral("OpenSearchDescription"));
    // The required short name, cut to its 16 characters; the name follows in LongName (up to
    // 48) and whole as the description, from which the reader takes it back.
    const QString name = engine.name.trimmed();
    xml.writeTextElement(QStringLiteral("ShortName"), Cut(name, kMaxShortName));
    xml.writeTextElement(QStringLiteral("Description"), Cut(name, kMaxDescription));
    // LongName is written only when ShortName had to be cut. A 20-character name gives ShortName
    // with its first 16 characters, and LongName and Description with all 20.
    if (name.size() > kMaxShortName)
        xml.writeTextElement(QStringLiteral("LongName"), Cut(name, kMaxLongName));
    xml.writeTextElement(QStringLiteral("InputEncoding"),
                         engine.charset.isEmpty() ? QStringLiteral("UTF-8") : engine.charset);
    // The stored bytes are embedded as they are; the width, height and type attributes are fixed
    // values and the bytes are not inspected here.
    if (!engine.iconFile.isEmpty()) {
        xml.writeStartElement(QStringLiteral("Image"));
        xml.writeAttribute(QStringLiteral("width"), QStringLiteral("16"));
        xml.writeAttribute(QStringLiteral("height"), QStringLiteral("16"));
        xml.writeAttribute(QStringLiteral("type"), QStringLiteral("image/png"));
        xml.writeCharacters(QStringLiteral("data:image/png;base64,") +
                            QString::fromLatin1(engine.iconFile.toBase64()));
        xml.writeEndElement();
    }
    xml.writeStartElement(QStringLiteral("Url"));
    xml.writeAttribute(QStringLiteral("type"), QStringLiteral("text/html"));
    xml.writeAttribute(QStringLiteral("method"),
                       engine.post ? QStringLiteral("post") : QStringLiteral("get"));
    xml.writeAttribute(QStringLiteral("template"), engine.address);
    // Param elements are written only for POST; a GET engine writes none, even when `params` holds
    // entries.
    if (engine.post) {
        for (const auto& [name, value] : engine.params) {
            xml.writeEmptyElement(QStringLiteral("Param"));
            xml.writeAttribute(QStringLiteral("name"), name);
            xml.writeAttribute(QStringLiteral("value"), value);
        }
    }
    // The first end closes Url (each Param was written as an empty element and is already closed);
    // the second closes the root.
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndDocument();
    return document;
}

}  // namespace kv
