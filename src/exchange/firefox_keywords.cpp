/*
 * Reads Firefox's keyword bookmarks from a places database into an ImportSource. Each row becomes
 * a ForeignEngine with its title, address, normalised keyword and, when it posts, its form fields.
 * The query runs through BrowserDatabase::ReadRows, and the rows collect in a local list that
 * moves into the source only when the whole read succeeds.
 */
#include "exchange/firefox_keywords.h"

#include "exchange/browser_database.h"
#include "store/engine_keywords.h"
#include "store/sqlite_statement.h"

namespace kv {
namespace {

// The bookmark's title when it has one, else the page's, else the keyword itself.
const QString kKeywordBookmarks = QStringLiteral(
    "SELECT COALESCE((SELECT NULLIF(b.title,'') FROM moz_bookmarks b WHERE b.fk=p.id "
    "ORDER BY b.id LIMIT 1),NULLIF(p.title,''),k.keyword),p.url,k.post_data,k.keyword "
    "FROM moz_keywords k JOIN moz_places p ON p.id=k.place_id ORDER BY k.id");

// Firefox puts the keywords where "%s" (escaped) or "%S" (as typed) stands.
QString WithSearchTerms(QString text) {
    // Both spellings map to the same marker, so the difference between escaped and as-typed words
    // is not kept.
    return text.replace(QLatin1String("%s"), QLatin1String(kSearchTermsParameter))
        .replace(QLatin1String("%S"), QLatin1String(kSearchTermsParameter));
}

}  // namespace

void ReadFirefoxKeywords(const QString& placesPath, ImportSource* source) {
    // The source is emptied first, so a failed read leaves no engines behind, only the error
    // ReadRows reported.
    source->engines.clear();
    BrowserDatabase places(placesPath);
    std::vector<ForeignEngine> engines;
    source->error.clear();
    const bool read = places.ReadRows(
        kKeywordBookmarks,
        [&engines](const SqliteStatement& row) {
            ForeignEngine engine;
            engine.name = row.Column(0).toString();
            engine.address = WithSearchTerms(row.Column(1).toString());
            engine.keywords = NormalKeywords({row.Column(3).toString()});
            const QString postData = row.Column(2).toString();
            if (!postData.isEmpty()) {
                engine.post = true;
                engine.params = FormUrlDecode(WithSearchTerms(postData).toUtf8(), QString());
            }
            engines.push_back(std::move(engine));
        },
        &source->error);
    if (read) source->engines = std::move(engines);
}

}  // namespace kv
