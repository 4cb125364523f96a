#pragma once

#include "exchange/foreign_engine.h"

#include <QByteArray>
#include <QString>

// Reading a site's OpenSearch description: the XML file a page links to with
// <link rel="search" type="application/opensearchdescription+xml">.
namespace kv {

// Descriptions come from web sites and from files the user picks; anything larger is refused
// unread.
inline constexpr qsizetype kMaxOpenSearchDescriptionBytes = 256 * 1024;

struct OpenSearchDescription {
    // Why the description gives no engine, in words for the user; empty when it gives one.
    QString problem{};
    // The engine (name, text/html Url, InputEncoding, and the icon: its bytes when it is a
    // data: URL, else its http or https address for the caller to fetch).
    ForeignEngine engine{};
};

// Reads the description. Never fetches anything: DTDs and entities are not resolved, and a
// document that declares entities or an external DTD is refused. The engine it gives has
// passed ForeignEngineProblem().
OpenSearchDescription ReadOpenSearchDescription(const QByteArray& document);
// The same for a file; a file that cannot be read gives the reason as the problem.
OpenSearchDescription ReadOpenSearchDescriptionFile(const QString& path);

}  // namespace kv
