/*
 * Builds the fixed list of starting engines and writes them into a new store. Each engine has a
 * name, a search template, encoded form data, a post flag, a generated letter icon and an Order.
 * CreateDefaultStore gives CreateStore a callback that adds the engines one at a time through the
 * catalogue.
 */
#include "store/default_engines.h"

#include "store/bmp_tile.h"
#include "store/engine_store.h"
#include "store/property_bag.h"

#include <QStringList>

namespace kv {
namespace {

// One marker shared by every search template and by the page template; DefaultEngines copies it
// into each.
const QString kPlaceholder = QStringLiteral("%^#*)(!*@^$*");

// One form control as the capture records it: kind, name, type and value joined by NULs.
QString FieldRecord(const QString& kind, const QString& name, const QString& value) {
    // The type slot is always empty: ("select", "s", "all") gives select, NUL, s, NUL, NUL, all.
    return QStringList{kind, name, QString(), value}.join(QChar(u'\0'));
}

QString FormData(const QString& formName, const QString& inputName, const QString& home,
                 const QString& selectName = QString(), const QString& selectValue = QString()) {
    // Count and the "1" entry are set only when a select field is given; the form name may be
    // empty.
    cData bag;
    if (!selectName.isEmpty()) {
        bag.SetData(QStringLiteral("Count"), QStringLiteral("1"));
        bag.SetData(QStringLiteral("1"),
                    FieldRecord(QStringLiteral("select"), selectName, selectValue));
    }
    bag.SetData(QStringLiteral("FormName"), formName);
    bag.SetData(QStringLiteral("InputName"), inputName);
    bag.SetData(QStringLiteral("URL"), home);
    // EncodeFormData turns the bag into the string kept as the engine's form data.
    return EncodeFormData(bag);
}

QString Icon(quint32 rgb, char letter) {
    return LetterTileIcon(rgb, QLatin1Char(letter));
}

// Only the first literal goes through arg, which puts the placeholder in the value of the hidden
// sql input; the tail is appended afterwards, so it is never scanned for % markers.
QString AllmusicPage() {
    return QStringLiteral(
               "<html><title>allmusic</title><body "
               "onload=\"document.getElementById('form').submit();\"><form id=\"form\" "
               "name=\"search\" action=\"http://www.allmusic.com/cg/amg.dll\" method=\"post\" "
               "enctype=\"application/x-www-form-urlencoded\"><input name=\"P\" type=\"hidden\" "
               "value=\"amg\"><input name=\"sql\" type=\"hidden\" value=\"%1\"><input "
               "name=\"opt1\" type=\"hidden\" value=\"1 \"><noscript><input type=\"submit\" "
               "style=\"text-align: center\" align=\"center\" id=\"submit\" "
               "value=\"Search\"></noscr")
               .arg(kPlaceholder) +
           QStringLiteral("ipt></form></body></html>");
}

}  // namespace

// Order values follow the list except at the end: the eighth entry gets 9 and the ninth gets 8, so
// after the rows are written in this order, the last two list swapped. The last entry is also the
// only one with postMethod true and a whole page as its template.
std::vector<DefaultEngine> DefaultEngines() {
    const QString p = kPlaceholder;
    return {
        {QStringLiteral("Google"), QStringLiteral("http://www.google.com/search?hl=en&q=") + p,
         FormData(QStringLiteral("f"), QStringLiteral("q"),
                  QStringLiteral("http://www.google.com/")),
         false, Icon(0x4285F4, 'G'), 1},
        {QStringLiteral("Yahoo"),
         QStringLiteral("http://www.yahoo.com/r/sx/*-http://search.yahoo.com/search?p=") + p +
             QStringLiteral("&fr=yfp-t-500&toggle=1&cop=&ei=UTF-8"),
         FormData(QStringLiteral("sf1"), QStringLiteral("p"),
                  QStringLiteral("http://www.yahoo.com/")),
         false, Icon(0x6001D2, 'Y'), 2},
        {QStringLiteral("MSN"),
         QStringLiteral("http://search.msn.com/results.aspx?q=") + p + QStringLiteral("&FORM=MSNH"),
         FormData(QString(), QStringLiteral("q"), QStringLiteral("http://www.msn.com/")), false,
         Icon(0x00A4EF, 'M'), 3},
        {QStringLiteral("eBay"),
         QStringLiteral(
             "http://search.ebay.com/search/search.dll?cgiurl=http%3A%2F%2Flistings.ebay."
             "com%2Fws%2F&fkr=1&from=R8&satitle=") +
             p + QStringLiteral("&category0="),
         FormData(QStringLiteral("searchform"), QStringLiteral("satitle"),
                  QStringLiteral("http://www.ebay.com/"), QStringLiteral("category0"), QString()),
         false, Icon(0xE53238, 'E'), 4},
        {QStringLiteral("Amazon"),
         QStringLiteral("http://www.amazon.com/s/ref=nb_ss_gw/102-7712331-9836942?url=search-alias%"
                        "3Daps&field-keywords=") +
             p,
         FormData(QStringLiteral("site-search"), QStringLiteral("field-keywords"),
                  QStringLiteral("http://www.amazon.com/"), QStringLiteral("url"),
                  QStringLiteral("search-alias=aps")),
         false, Icon(0xFF9900, 'A'), 5},
        {QStringLiteral("Wikipedia"),
         QStringLiteral("http://www.wikipedia.org/search-redirect.php?search=") + p +
             QStringLiteral("&language=en&go=Go"),
         FormData(QString(), QStringLiteral("search"), QStringLiteral("http://www.wikipedia.org/"),
                  QStringLiteral("language"), QStringLiteral("en")),
         false, Icon(0x555555, 'W'), 6},
        {QStringLiteral("YouTube"),
         QStringLiteral("http://www.youtube.com/results?search_query=") + p,
         FormData(QStringLiteral("searchForm"), QStringLiteral("search_query"),
                  QStringLiteral("http://www.youtube.com/")),
         false, Icon(0xFF0000, 'Y'), 7},
        {QStringLiteral("IMDb"), QStringLiteral("http://www.imdb.com/find?s=all&q=") + p,
         FormData(QString(), QStringLiteral("q"), QStringLiteral("http://www.imdb.com/"),
                  QStringLiteral("s"), QStringLiteral("all")),
         false, Icon(0xC59B00, 'I'), 9},
        {QStringLiteral("Allmusic"), AllmusicPage(),
         FormData(QStringLiteral("search"), QStringLiteral("sql"),
                  QStringLiteral("http://www.allmusic.com/"), QStringLiteral("opt1"),
                  QStringLiteral("1")),
         true, Icon(0x1A73A8, 'A'), 8},
    };
}

bool AddDefaultEngine(EngineStore& store, const DefaultEngine& engine) {
    // Add returns the new ID, or 0 when the store refused the row.
    return store.Catalogue().Add({engine.name, engine.searchTemplate, engine.formData,
                                  engine.postMethod, engine.icon},
                                 engine.order) != 0;
}

bool CreateDefaultStore(EngineStore& store, const QString& path) {
    // The callback returns false at the first engine the catalogue refuses, leaving the rest
    // unwritten, and its result goes back to CreateStore.
    return store.CreateStore(path, [&store] {
        // DefaultEngines builds a new list, icons included, on each call.
        for (const DefaultEngine& engine : DefaultEngines()) {
            if (!AddDefaultEngine(store, engine)) return false;
        }
        return true;
    });
}

}  // namespace kv
