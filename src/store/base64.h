#pragma once

#include <QByteArray>
#include <QString>

// Standard Base64 (RFC 4648 alphabet, "=" padding, no line breaks) with a strict decoder:
// a length that is not a multiple of four, or any character outside the alphabet and "=",
// gives an empty result.
namespace kv {

QByteArray Base64Encode(const QByteArray& bytes);
QByteArray Base64Decode(const QByteArray& text);

// Text forms: text becomes its UTF-8 bytes before encoding, and decoded bytes are read as UTF-8.
QString Base64EncodeText(const QString& text);
QString Base64DecodeText(const QString& text);

}  // namespace kv
