#pragma once

#include "exchange/foreign_engine.h"

#include <QByteArray>

namespace kv {

// The engine as an OpenSearch description in UTF-8: ShortName, InputEncoding, the icon as a
// 16 x 16 data: URL and one text/html Url, a GET template with {searchTerms} or a POST action
// with its Param elements. Every text is XML-escaped.
QByteArray WriteOpenSearchDescription(const ForeignEngine& engine);

}  // namespace kv
