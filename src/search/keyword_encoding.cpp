#include "search/keyword_encoding.h"

#include "search/charset_text.h"
#include "search/search_dispatch.h"
#include "search/search_log.h"

namespace kv {
namespace {

bool IsAsciiAlphanumeric(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

QByteArray EncodeEach(const QByteArray& bytes, bool (*keep)(char), bool blankAsPlus) {
    static const char digits[] = "0123456789ABCDEF";
    QByteArray result;
    result.reserve(bytes.size() * 3);
    for (const char c : bytes) {
        if (keep(c)) {
            result += c;
        } else if (blankAsPlus && c == ' ') {
            result += '+';
        } else {
            const auto value = static_cast<unsigned char>(c);
            result += '%';
            result += digits[value >> 4];
            result += digits[value & 0x0F];
        }
    }
    return result;
}

bool KeptByForm(char c) {
    return IsAsciiAlphanumeric(c) || c == '*' || c == '-' || c == '.' || c == '_';
}

bool KeptByComponent(char c) {
    return IsAsciiAlphanumeric(c) || QByteArrayView("-_.!~*'()").contains(c);
}

// What an address keeps of text put into it as it is. "#" and "%" are encoded although a page
// that pastes them raw would not: a raw "#" would cut the words off, and a raw "%" followed by
// two hex digits would stand for another character.
bool KeptByAddress(char c) {
    return IsAsciiAlphanumeric(c) || QByteArrayView("-_.!~*'()&/?=+:;,@$").contains(c);
}

}  // namespace

QByteArray FormEncodePart(const QString& text, const QString& charset) {
    return EncodeEach(EncodeInCharset(text, charset), KeptByForm, true);
}

QString EncodeKeywords(const QString& keywords, const QString& style, const QString& charset) {
    const QByteArray bytes = EncodeInCharset(keywords, charset);
    if (style == QLatin1String(kFormEncoding))
        return QString::fromLatin1(EncodeEach(bytes, KeptByForm, true));
    if (style == QLatin1String(kComponentEncoding))
        return QString::fromLatin1(EncodeEach(bytes, KeptByComponent, false));
    if (style == QLatin1String(kAddressEncoding))
        return QString::fromLatin1(EncodeEach(bytes, KeptByAddress, false));
    if (!style.isEmpty()) qCWarning(lcSearch) << "unknown keyword encoding" << style;
    return PercentEncode(keywords, charset);
}

}  // namespace kv
