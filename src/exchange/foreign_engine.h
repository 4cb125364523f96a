#pragma once

#include "search/search_template.h"
#include "store/engine_catalogue.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

// Engines that come from outside Korvalen: another browser's search engines and keyword
// bookmarks, a site's OpenSearch description, a backup. Every source turns what it read into a
// ForeignEngine; this file alone turns one into the row the store keeps, in the same form the
// capture browser writes.
namespace kv {

// Marks where the keywords go, in an address or in a POST field's value.
inline constexpr char kSearchTermsParameter[] = "{searchTerms}";

struct ForeignEngine {
    QString name{};
    // GET: the query address with kSearchTermsParameter in it. POST: the form's action.
    QString address{};
    bool post = false;
    // POST: the body's fields in their order; kSearchTermsParameter in a value marks the
    // keywords. Unused for GET.
    FormEntries params{};
    // The charset the site reads its queries in; empty means UTF-8.
    QString charset{};
    // The bytes of an icon file (BMP, ICO, GIF, JPEG or PNG); empty when there is none.
    QByteArray iconFile{};
    // The http or https address of an icon the source only names, for the importer to fetch
    // into iconFile; empty when the source holds the icon itself or has none.
    QUrl iconAddress{};
    // Why the source already knows the engine cannot be imported, in words for the user (an
    // engine whose address is kept where Korvalen cannot read it); empty otherwise.
    QString unusable{};
    // The short words the source lets a user type before the search words to pick this engine
    // ("w" in "w cats"), as the source holds them; ToEngineFields keeps them normalised.
    QStringList keywords{};
};

// Takes the icon another program names by `address`: a data: address's bytes into
// engine->iconFile, an http or https address into engine->iconAddress. False, and the engine
// left as it was, for anything else.
bool TakeIconAddress(const QString& address, ForeignEngine* engine);

// Why `engine` cannot become a search of ours, in words for the user; empty when it can.
// Refused: no name, what the source knew (ForeignEngine::unusable), an address that is not http
// or https, no place for the keywords, and template parameters that need the state of the
// browser that wrote them ("{google:imageURL}") or that nobody defines.
QString ForeignEngineError(const ForeignEngine& engine);

// The engine's row, with the engine's keywords in its property bag. Template parameters are filled
// as browsers fill them for a plain search: optional ones ("{count?}") dropped, {inputEncoding} the
// charset, {outputEncoding} UTF-8, {language} "*", {startPage} and {startIndex} 1, {count} 20,
// Chromium's {google:baseURL} its Google address and its other plain-search parameters as Chromium
// sends them. The icon is shrunk to the stored 16 x 16 blob; an icon that cannot be read, or none,
// gives `fallbackIcon`. Call only for an engine ForeignEngineError() accepts.
EngineFields ToEngineFields(const ForeignEngine& engine, const QString& fallbackIcon);

// The reverse of ToEngineFields, for giving engines to other programs: the query address with
// kSearchTermsParameter, or the POST page's action and fields, the charset and the keywords from
// the form data and the icon as a PNG file. Nothing, with the reason in `error`, for an engine that
// cannot be given back (no place for the words, an address that is not http or https, a POST page
// that cannot be read).
[[nodiscard]] std::optional<ForeignEngine> FromEngineFields(const EngineFields& fields,
                                                            QString* error);

}  // namespace kv
