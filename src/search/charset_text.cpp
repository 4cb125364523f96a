#include "search/charset_text.h"

#include "search/search_log.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace kv {

bool IsUtf8Charset(const QString& charset) {
    const QString name = charset.trimmed().toLower();
    return name.isEmpty() || name == u"utf-8" || name == u"utf8" || name == u"unicode-1-1-utf-8";
}

QByteArray EncodeInCharset(const QString& text, const QString& charset) {
    if (IsUtf8Charset(charset)) return text.toUtf8();
    const QByteArray name = charset.trimmed().toLatin1();
    if (!QStringEncoder(name.constData()).isValid()) {
        qCWarning(lcSearch) << "unknown character set" << charset << "- using UTF-8";
        return text.toUtf8();
    }
    QByteArray bytes;
    // One character at a time, so a character the charset lacks becomes the reference a
    // browser sends instead of a question mark.
    for (qsizetype i = 0; i < text.size();) {
        // A character outside the Basic Multilingual Plane is a pair of UTF-16 units; a unit
        // without its partner stands alone, so the character after it is not swallowed.
        const bool pair =
            text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
        const qsizetype length = pair ? 2 : 1;
        // The encoder would hold a lone unit back for a partner that never comes; a browser
        // sends the replacement character in its place.
        const QString character = !pair && text.at(i).isSurrogate()
                                      ? QString(QChar(QChar::ReplacementCharacter))
                                      : text.mid(i, length);
        i += length;
        QStringEncoder encoder(name.constData());
        const QByteArray encoded = encoder.encode(character);
        if (encoder.hasError())
            bytes += "&#" + QByteArray::number(character.toUcs4().value(0)) + ';';
        else
            bytes += encoded;
    }
    return bytes;
}

QString DecodeInCharset(const QByteArray& bytes, const QString& charset) {
    if (!IsUtf8Charset(charset)) {
        QStringDecoder decoder(charset.trimmed().toLatin1().constData());
        if (decoder.isValid()) return decoder.decode(bytes);
        qCWarning(lcSearch) << "unknown character set" << charset << "- using UTF-8";
    }
    return QString::fromUtf8(bytes);
}

}  // namespace kv
