/*
 * Converts bytes to standard Base64, three bytes to four characters, and back again using a decode
 * table built at compile time; the text helpers pass through UTF-8.
 */
#include "store/base64.h"

#include <array>

namespace kv {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<int, 256> MakeDecodeTable() {
    std::array<int, 256> table{};
    // Every entry starts as -1, so anything outside the 64-letter alphabet, "=" included, reads as
    // invalid.
    for (int& entry : table) entry = -1;
    for (int i = 0; i < 64; ++i) table[static_cast<unsigned char>(kAlphabet[i])] = i;
    return table;
}
constexpr std::array<int, 256> kDecode = MakeDecodeTable();

}  // namespace

QByteArray Base64Encode(const QByteArray& bytes) {
    QByteArray out;
    // Four characters for each started group of three bytes: 5 bytes give (5 + 2) / 3 * 4 = 8.
    out.reserve((bytes.size() + 2) / 3 * 4);
    const auto byteAt = [&](qsizetype i) -> unsigned {
        // Bytes past the end read as zero, so a short last group still builds a full 24-bit value.
        return i < bytes.size() ? static_cast<unsigned char>(bytes[i]) : 0u;
    };
    for (qsizetype i = 0; i < bytes.size(); i += 3) {
        const unsigned value = byteAt(i) << 16 | byteAt(i + 1) << 8 | byteAt(i + 2);
        out.append(kAlphabet[(value >> 18) & 63]);
        out.append(kAlphabet[(value >> 12) & 63]);
        // With 1 byte left in the group, the last two characters are "="; with 2 bytes left, only
        // the last one is.
        out.append(i + 1 < bytes.size() ? kAlphabet[(value >> 6) & 63] : '=');
        out.append(i + 2 < bytes.size() ? kAlphabet[value & 63] : '=');
    }
    return out;
}

QByteArray Base64Decode(const QByteArray& text) {
    if (text.size() % 4 != 0) return {};
    QByteArray out;
    out.reserve(text.size() / 4 * 3);
    for (qsizetype i = 0; i < text.size(); i += 4) {
        unsigned value = 0;
        int padding = 0;
        for (int j = 0; j < 4; ++j) {
            const unsigned char c = static_cast<unsigned char>(text[i + j]);
            int digit = 0;
            if (c == '=') {
                ++padding;
            } else {
                digit = kDecode[c];
                if (digit < 0) return {};
            }
            value = value << 6 | static_cast<unsigned>(digit);
        }
        // Each "=" drops one byte of its group; a group of three or four "=" gives none.
        const int keep = padding >= 3 ? 0 : 3 - padding;
        for (int k = 0; k < keep; ++k)
            out.append(static_cast<char>((value >> (16 - 8 * k)) & 0xFF));
    }
    return out;
}

QString Base64EncodeText(const QString& text) {
    return QString::fromLatin1(Base64Encode(text.toUtf8()));
}

QString Base64DecodeText(const QString& text) {
    return QString::fromUtf8(Base64Decode(text.toLatin1()));
}

}  // namespace kv
