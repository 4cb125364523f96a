#pragma once

#include <QString>

// How a search address carries the keywords. A page that builds its own address encodes what
// was typed in one of a few ways; an engine learned from such a page sends its keywords the same
// way, so the site gets exactly what its own page would have sent.
namespace kv {

// The styles, as stored in an engine's property bag under kKeywordEncodingKey.
// - "form": as a form sends them: blanks as "+", letters, digits and "*-._" as they are, every
//   other byte in the page's character set as %XX.
// - "component": as a script's encodeURIComponent does: letters, digits and "-_.!~*'()" as they
//   are, every other byte as %XX.
// - "address": the words put into the address as they are, with only what an address cannot
//   hold as %XX (blanks, quotes, "<>#%" and the like, and every byte outside ASCII); "&", "/",
//   "?", "=" and "+" stay as they are.
// An empty style is the one engines captured before styles existed use: every byte as %XX.
inline constexpr char kKeywordEncodingKey[] = "KeywordEncoding";
inline constexpr char kFormEncoding[] = "form";
inline constexpr char kComponentEncoding[] = "component";
inline constexpr char kAddressEncoding[] = "address";

// The keywords as an address of that style carries them, non-ASCII text in `charset` (UTF-8
// when empty). An unknown style is treated as the empty one.
QString EncodeKeywords(const QString& keywords, const QString& style, const QString& charset);

// The form style's encoding of one name or value.
QByteArray FormEncodePart(const QString& text, const QString& charset);

}  // namespace kv
