#pragma once

#include "exchange/foreign_engine.h"

#include <QByteArray>
#include <QString>

#include <optional>

// Reading a site's OpenSearch description: the XML file a page links to with
// <link rel="search" type="application/opensearchdescription+xml">.
namespace kv {

// Descriptions come from web sites and from files the user picks; anything larger is refused
// unread.
inline constexpr qsizetype kMaxOpenSearchDescriptionBytes = 256 * 1024;

// Reads the description: the engine (name, text/html Url, InputEncoding, and the icon: its bytes
// when it is a data: URL, else its http or https address for the caller to fetch). Nothing,
// with the reason in words for the user in *error, when it gives no engine. Never fetches
// anything: DTDs and entities are not resolved, and a document that declares entities or an
// external DTD is refused. The engine it gives has passed ForeignEngineError().
[[nodiscard]] std::optional<ForeignEngine> ReadOpenSearchDescription(const QByteArray& document,
                                                                     QString* error);
// The same for a file; a file that cannot be read gives the reason as the error.
[[nodiscard]] std::optional<ForeignEngine> ReadOpenSearchDescriptionFile(const QString& path,
                                                                         QString* error);

}  // namespace kv
