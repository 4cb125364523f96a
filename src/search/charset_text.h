#pragma once

#include <QByteArray>
#include <QString>

// Text in the character set a web page sends its forms in. Engines captured on a legacy page
// (windows-1251, Shift_JIS, ...) must send their keywords as that page's own form would.
namespace kv {

// True for UTF-8 under any of its names, and for an empty name.
bool IsUtf8Charset(const QString& charset);
// The text's bytes in `charset` (UTF-8 when empty or unknown). A character the charset lacks
// becomes a numeric character reference, as a browser's form sends it.
QByteArray EncodeInCharset(const QString& text, const QString& charset);
QString DecodeInCharset(const QByteArray& bytes, const QString& charset);

}  // namespace kv
