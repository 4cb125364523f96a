#include "exchange/opensearch_writer.h"

#include <QXmlStreamWriter>

namespace kv {

QByteArray WriteOpenSearchDescription(const ForeignEngine& engine) {
    QByteArray document;
    QXmlStreamWriter xml(&document);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeDefaultNamespace(QStringLiteral("http://a9.com/-/spec/opensearch/1.1/"));
    xml.writeStartElement(QStringLiteral("OpenSearchDescription"));
    xml.writeTextElement(QStringLiteral("ShortName"), engine.name);
    xml.writeTextElement(QStringLiteral("InputEncoding"),
                         engine.charset.isEmpty() ? QStringLiteral("UTF-8") : engine.charset);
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
    if (engine.post) {
        for (const auto& [name, value] : engine.params) {
            xml.writeEmptyElement(QStringLiteral("Param"));
            xml.writeAttribute(QStringLiteral("name"), name);
            xml.writeAttribute(QStringLiteral("value"), value);
        }
    }
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndDocument();
    return document;
}

}  // namespace kv
