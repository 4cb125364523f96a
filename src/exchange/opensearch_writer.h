#pragma once

#include "exchange/foreign_engine.h"

#include <QByteArray>

namespace kv {

// The engine as a valid OpenSearch 1.1 description in UTF-8: ShortName (the name's first 16
// characters), Description (the whole name), LongName (its first 48) when the name is longer
// than a ShortName, InputEncoding, the icon as a
// 16 x 16 data: URL and one text/html Url, a GET template with {searchTerms} or a POST action
// with its Param elements. Every text is XML-escaped.
QByteArray WriteOpenSearchDescription(const ForeignEngine& engine);

}  // namespace kv
