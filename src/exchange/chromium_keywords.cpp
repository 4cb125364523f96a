/*
 * Reads the keywords table of a Chromium-family Web Data file through a BrowserDatabase copy,
 * turning each row into a ForeignEngine in the table's id order. The engines are gathered aside
 * and put into source only when every row was read. A failed read therefore leaves source with no
 * engines and its error set.
 */
#include "exchange/chromium_keywords.h"

#include "exchange/browser_database.h"
#include "store/engine_keywords.h"
#include "store/sqlite_statement.h"

namespace kv {
namespace {

const QString kKeywords = QStringLiteral(
    "SELECT short_name,url,input_encodings,search_url_post_params,favicon_url,keyword "
    "FROM keywords "
    "ORDER BY id");

// "name=value,name={searchTerms}": the fields an engine posts instead of sending a GET query.
FormEntries PostParams(const QString& text) {
    FormEntries params;
    // Empty pairs from doubled commas are skipped. A pair without "=" keeps its whole text as the
    // name and a null value: "q={searchTerms},x" gives (q, {searchTerms}) and (x, null).
    for (const QString& pair : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const qsizetype equals = pair.indexOf(QLatin1Char('='));
        params.append({pair.left(equals), equals < 0 ? QString() : pair.mid(equals + 1)});
    }
    return params;
}

}  // namespace

void ReadChromiumKeywords(const QString& webDataPath, ImportSource* source) {
    // The engines and the error are cleared first, so nothing from an earlier read remains.
    source->engines.clear();
    BrowserDatabase webData(webDataPath);
    std::vector<ForeignEngine> engines;
    source->error.clear();
    const bool read = webData.ReadRows(
        kKeywords,
        [&engines](const SqliteStatement& row) {
            ForeignEngine engine;
            engine.name = row.Column(0).toString();
            engine.address = row.Column(1).toString();
            // The encodings the site accepts, best first.
            engine.charset = row.Column(2).toString().section(QLatin1Char(';'), 0, 0).trimmed();
            engine.params = PostParams(row.Column(3).toString());
            // An engine with any post field is taken as a POST engine.
            engine.post = !engine.params.isEmpty();
            TakeIconAddress(row.Column(4).toString(), &engine);
            // The shortcut typed before the words ("yt cats").
            engine.keywords = NormalKeywords({row.Column(5).toString()});
            engines.push_back(std::move(engine));
        },
        &source->error);
    if (read) source->engines = std::move(engines);
}

}  // namespace kv
