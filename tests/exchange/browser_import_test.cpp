/*
 * Checks what kv::FindBrowserSources finds in a temporary home: Firefox search settings, Firefox
 * keyword bookmarks and Chromium-family site searches. These are written by the fixture helpers
 * or, when the browser is installed, by the real browser. Each source carries a title, an error
 * and its engines in file order; the tests check each engine's fields and whether
 * kv::ForeignEngineError refuses it. Damaged or empty files must give their source an error and no
 * engines, and the MozLz4 reader must accept only the size the block unpacks to. The real-browser
 * tests let the browser search with each engine and compare, through Received, what it opened with
 * the address built from the imported engine. The asserted source counts assume each test's home
 * holds only what that test wrote.
 */
#include "exchange/browser_fixtures.h"
#include "exchange/browser_profiles.h"
#include "exchange/mozlz4.h"
#include "exchange/real_chromium.h"
#include "exchange/real_firefox.h"
#include "search/charset_text.h"
#include "search/search_dispatch.h"
#include "support/temp_home.h"

#include <QFile>
#include <QImage>
#include <QJsonObject>
#include <QUrl>
#include <QtEndian>

#include <gtest/gtest.h>

namespace {

using kv::ForeignEngine;
using kv::ImportSource;
using kvtest::TempHome;

// Returns a pointer into sources, valid only while that vector lives. A missing title records a
// non-fatal failure and returns null, so callers follow with ASSERT_TRUE.
const ImportSource* FindSource(const std::vector<ImportSource>& sources, const QString& title) {
    for (const ImportSource& source : sources)
        if (source.title == title) return &source;
    ADD_FAILURE() << "no source " << title.toStdString();
    return nullptr;
}

TEST(BrowserImportTest, FirefoxSearchEnginesKeepTheirMethodParametersCharsetAndIcon) {
    const QString profile =
        kvtest::AddFirefoxProfile(".mozilla/firefox", "ab12.default-release", "default-release");
    kvtest::WriteFirefoxSearchSettings(profile, kvtest::FirefoxEngines());

    const auto sources = kv::FindBrowserSources();
    ASSERT_EQ(sources.size(), 1u);
    const ImportSource& source = sources[0];
    EXPECT_EQ(source.title, "Firefox default-release: search engines");
    EXPECT_EQ(source.error, "");
    ASSERT_EQ(source.engines.size(), 4u);

    const ForeignEngine& get = source.engines[0];
    EXPECT_EQ(get.name, "Wiki");
    EXPECT_FALSE(get.post);
    // The suggestion URL is skipped. The find template gets q and ch appended in order, with the
    // blank in "a b" sent as %20.
    EXPECT_EQ(get.address, "https://wiki.example/find?q={searchTerms}&ch=a%20b");
    // Of a web icon at 32 and embedded data at 16, the embedded one is the one held.
    EXPECT_EQ(QImage::fromData(get.iconFile).size(), QSize(16, 16));
    EXPECT_EQ(kv::ForeignEngineError(get), "");
    EXPECT_EQ(get.keywords, QStringList{"w"});

    const ForeignEngine& post = source.engines[1];
    // The user's keyword first, then the engine's own, each once.
    EXPECT_EQ(post.keywords, (QStringList{"shop", "sh"}));
    EXPECT_TRUE(post.post);
    EXPECT_EQ(post.address, "https://shop.example/search");
    // The search bar's own parameter is not part of the form.
    EXPECT_EQ(post.params, (kv::FormEntries{{"query", "{searchTerms}"}}));
    EXPECT_EQ(post.charset, "windows-1251");
    EXPECT_FALSE(QImage::fromData(post.iconFile).isNull());
    EXPECT_EQ(kv::ForeignEngineError(post), "");

    // Listed, but refused with a reason.
    EXPECT_NE(kv::ForeignEngineError(source.engines[2]), "");
    EXPECT_TRUE(kv::ForeignEngineError(source.engines[3]).contains("{moz:locale}"));
}

// The five bookmarks come back in insertion order: a GET with %s, a POST with form data, one
// without a placeholder, and the %S forms of both. %s and %S become {searchTerms}. Post data is
// split into entries with "+" read as a blank, so lang=en+gb gives en gb.
TEST(BrowserImportTest, FirefoxKeywordBookmarksGetAndPost) {
    const QString profile =
        kvtest::AddFirefoxProfile(".mozilla/firefox", "cd34.default", "default");
    kvtest::WritePlaces(profile + "/places.sqlite",
                        {{"d", "https://dict.example/?w=%s", "Dictionary", {}},
                         {"p", "https://post.example/find", "", "q=%s&lang=en+gb"},
                         {"n", "https://plain.example/", "Plain", {}},
                         // "%S" stands for the words as typed; a placeholder all the same.
                         {"u", "https://upper.example/?w=%S", "Upper", {}},
                         {"v", "https://upper.example/find", "Upper post", "q=%S"}});

    const auto sources = kv::FindBrowserSources();
    const ImportSource* source = FindSource(sources, "Firefox default: keyword bookmarks");
    ASSERT_TRUE(source);
    EXPECT_EQ(source->error, "");
    ASSERT_EQ(source->engines.size(), 5u);
    EXPECT_EQ(source->engines[0].name, "Dictionary");
    EXPECT_EQ(source->engines[0].address, "https://dict.example/?w={searchTerms}");
    EXPECT_FALSE(source->engines[0].post);
    EXPECT_EQ(source->engines[0].keywords, QStringList{"d"});
    EXPECT_EQ(source->engines[1].keywords, QStringList{"p"});
    // No bookmark title: the page's.
    EXPECT_EQ(source->engines[1].name, "Page title");
    EXPECT_TRUE(source->engines[1].post);
    EXPECT_EQ(source->engines[1].params,
              (kv::FormEntries{{"q", "{searchTerms}"}, {"lang", "en gb"}}));
    EXPECT_EQ(kv::ForeignEngineError(source->engines[1]), "");
    // A bookmark without "%s" has no place for the words.
    EXPECT_NE(kv::ForeignEngineError(source->engines[2]), "");
    EXPECT_EQ(source->engines[3].address, "https://upper.example/?w={searchTerms}");
    EXPECT_EQ(kv::ForeignEngineError(source->engines[3]), "");
    EXPECT_EQ(source->engines[4].params, (kv::FormEntries{{"q", "{searchTerms}"}}));
    EXPECT_EQ(kv::ForeignEngineError(source->engines[4]), "");
}

// One Firefox profile goes under each of four roots, and the same three site searches go into
// three Chromium-family folders. The expected titles hold two "Firefox main" sources, from the
// configuration folder and from .mozilla, with Flatpak and Snap marked. The System Profile folder
// gives no source.
TEST(BrowserImportTest, EveryFirefoxPlaceAndChromiumProfileIsASource) {
    for (const char* root :
         {"config/mozilla/firefox", ".mozilla/firefox",
          ".var/app/org.mozilla.firefox/.mozilla/firefox", "snap/firefox/common/.mozilla/firefox"})
        kvtest::WriteFirefoxSearchSettings(kvtest::AddFirefoxProfile(root, "p.default", "main"),
                                           {});
    const QString config = TempHome::Current().ConfigHome();
    // The aggregate order is name, url, inputEncodings, postParams, faviconUrl, keyword. Only Site
    // sets its keyword; Lens and Posted keep the default k.
    const QList<kvtest::SiteSearch> searches{
        {"Site", "https://site.example/?q={searchTerms}", "windows-1252;UTF-8", "", "",
         "Site.Example"},
        {"Lens", "https://lens.example/?q={searchTerms}&{google:imageURL}", "UTF-8", ""},
        {"Posted", "https://post.example/find", "", "q={searchTerms},from=chromium"}};
    kvtest::WriteWebData(config + "/chromium/Default/Web Data", searches);
    kvtest::WriteWebData(config + "/BraveSoftware/Brave-Browser/Profile 2/Web Data", searches);
    kvtest::WriteWebData(config + "/vivaldi/System Profile/Web Data", searches);

    QStringList titles;
    const auto sources = kv::FindBrowserSources();
    for (const ImportSource& source : sources) titles << source.title;
    // The configuration folder's profiles (a current Firefox's) first.
    EXPECT_EQ(titles,
              (QStringList{"Firefox main: search engines", "Firefox main: search engines",
                           "Firefox (Flatpak) main: search engines",
                           "Firefox (Snap) main: search engines", "Chromium Default: site searches",
                           "Brave Profile 2: site searches"}));

    const ImportSource* chromium = FindSource(sources, "Chromium Default: site searches");
    ASSERT_TRUE(chromium);
    ASSERT_EQ(chromium->engines.size(), 3u);
    // Only the first charset in the list is kept, and the keyword is lower-cased.
    EXPECT_EQ(chromium->engines[0].charset, "windows-1252");
    EXPECT_EQ(chromium->engines[0].keywords, QStringList{"site.example"});
    EXPECT_EQ(chromium->engines[2].keywords, QStringList{"k"});
    EXPECT_EQ(kv::ForeignEngineError(chromium->engines[0]), "");
    // Lens is refused, and its reason names the Chromium-only placeholder.
    EXPECT_TRUE(kv::ForeignEngineError(chromium->engines[1]).contains("{google:imageURL}"));
    // Non-empty post params make a POST. The comma-separated pairs become form entries in their
    // order.
    EXPECT_TRUE(chromium->engines[2].post);
    EXPECT_EQ(chromium->engines[2].params,
              (kv::FormEntries{{"q", "{searchTerms}"}, {"from", "chromium"}}));
}

// Each engine's icon ends in one of three states: an address to fetch, held bytes, or neither. The
// expected list runs through the four Firefox engines and then the three Chromium searches, so
// sources must come in that order.
TEST(BrowserImportTest, IconsNamedByWebAddressAreCarriedForFetching) {
    const QString data = kvtest::PngDataUrl(16);
    // Builds a GET engine and copies the given icon keys into it, so the engines differ only in
    // their icons.
    const auto engine = [](const char* name, const QJsonObject& icons) {
        QJsonObject engine{
            {"_name", name},
            {"_urls", QJsonArray{QJsonObject{{"template", "https://a.example/?q={searchTerms}"}}}}};
        for (auto it = icons.begin(); it != icons.end(); ++it) engine.insert(it.key(), *it);
        return engine;
    };
    kvtest::WriteFirefoxSearchSettings(
        kvtest::AddFirefoxProfile(".mozilla/firefox", "p.default", "main"),
        {engine("Web only", {{"_iconMapObj", QJsonObject{{"32", "https://a.example/32.png"},
                                                         {"16", "https://a.example/16.png"}}}}),
         engine("Held first",
                {{"_iconMapObj", QJsonObject{{"16", "https://a.example/16.png"}, {"64", data}}}}),
         engine("Old address", {{"_iconURL", "http://a.example/old.ico"}}),
         engine("Local file", {{"_iconURL", "file:///etc/passwd"}})});
    kvtest::WriteWebData(
        TempHome::Current().ConfigHome() + "/chromium/Default/Web Data",
        {{"Fav", "https://b.example/?q={searchTerms}", "", "", "https://b.example/f.ico"},
         {"Held", "https://b.example/?q={searchTerms}", "", "", data},
         {"Browser page", "https://b.example/?q={searchTerms}", "", "",
          "chrome://favicon/b.example"}});

    struct Expected {
        QString address;
        bool held;
    };
    const QList<Expected> expected{{"https://a.example/16.png", false},
                                   {"", true},
                                   {"http://a.example/old.ico", false},
                                   {"", false},
                                   {"https://b.example/f.ico", false},
                                   {"", true},
                                   {"", false}};
    std::vector<ForeignEngine> engines;
    for (const ImportSource& source : kv::FindBrowserSources())
        engines.insert(engines.end(), source.engines.begin(), source.engines.end());
    ASSERT_EQ(engines.size(), static_cast<size_t>(expected.size()));
    for (qsizetype i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(engines[i].name.toStdString());
        EXPECT_EQ(engines[i].iconAddress, QUrl(expected[i].address));
        EXPECT_EQ(!engines[i].iconFile.isEmpty(), expected[i].held);
    }
}

// Overwrites the 32-bit little-endian size at bytes 8 to 11, just after the 8-byte marker. The
// file is taken by value, so the caller's copy is unchanged.
QByteArray WithDeclaredSize(QByteArray file, quint32 size) {
    qToLittleEndian<quint32>(size, file.data() + 8);
    return file;
}

// Each case must still list the source, but with an error and no engines. The size cases leave the
// block intact and change only the announced size: four times the file size, or one past
// kMozLz4MaxSize.
TEST(BrowserImportTest, DamagedFilesGiveTheirSourceAnErrorAndNoEngines) {
    const QByteArray good = kv::PackMozLz4(R"({"engines":[{"_name":"A"}]})");
    const QByteArray wrongMagic = QByteArray("mozLz41") + '\0' + good.mid(8);
    struct Case {
        const char* what;
        QByteArray file;
    } cases[] = {
        {"wrong magic", wrongMagic},
        {"size larger than the data", WithDeclaredSize(good, good.size() * 4)},
        {"size beyond the limit", WithDeclaredSize(good, kv::kMozLz4MaxSize + 1)},
        {"truncated block", good.left(good.size() - 3)},
        {"header only", good.left(12)},
        {"not JSON", kv::PackMozLz4("{\"engines\":[")},
        {"JSON without engines", kv::PackMozLz4("[1,2]")},
    };
    const QString profile = kvtest::AddFirefoxProfile(".mozilla/firefox", "x.default", "x");
    // One profile file is rewritten each round. WriteBytes truncates, so no bytes from an earlier
    // case remain.
    for (const Case& c : cases) {
        kvtest::WriteBytes(profile + "/search.json.mozlz4", c.file);
        const auto sources = kv::FindBrowserSources();
        ASSERT_EQ(sources.size(), 1u) << c.what;
        EXPECT_NE(sources[0].error, "") << c.what;
        EXPECT_TRUE(sources[0].engines.empty()) << c.what;
    }

    const QString webData = TempHome::Current().ConfigHome() + "/chromium/Default/Web Data";
    const QString places = profile + "/places.sqlite";
    // With the search settings gone, the remaining sources are the keyword bookmarks and the site
    // searches, filled with text or filler that SQLite rejects.
    QFile::remove(profile + "/search.json.mozlz4");
    kvtest::WriteBytes(webData, QByteArray("This is not a database, just text.\n").repeated(200));
    kvtest::WriteBytes(places, QByteArray(4096, 'x'));
    for (const ImportSource& source : kv::FindBrowserSources()) {
        EXPECT_TRUE(source.error.contains("not a database")) << source.error.toStdString();
        EXPECT_TRUE(source.engines.empty());
    }

    QFile::remove(webData);
    QFile::remove(places);
    // An empty file is an empty database: it has no tables.
    kvtest::WriteBytes(places, {});
    kvtest::WriteBytes(webData, {});
    // Two sources, keyword bookmarks and site searches, each with an error saying the file lacks
    // what it should hold.
    const auto sources = kv::FindBrowserSources();
    ASSERT_EQ(sources.size(), 2u);
    for (const ImportSource& source : sources) {
        EXPECT_TRUE(source.error.contains("does not hold")) << source.error.toStdString();
        EXPECT_TRUE(source.engines.empty());
    }
}

// The content is 15 bytes repeated 1000 times, 15000 in all. Announcing 14999, 15001 or 30000 must
// each give nullopt and an error.
TEST(BrowserImportTest, MozLz4RoundTripsAndChecksTheAnnouncedSize) {
    const QByteArray content = QByteArray("{\"engines\":[]} ").repeated(1000);
    QString error;
    EXPECT_EQ(kv::UnpackMozLz4(kv::PackMozLz4(content), &error), content) << error.toStdString();
    // The announced size must be what the block unpacks to, no less and no more.
    for (const qsizetype announced : {content.size() - 1, content.size() + 1, content.size() * 2}) {
        SCOPED_TRACE(announced);
        error.clear();
        EXPECT_EQ(
            kv::UnpackMozLz4(
                WithDeclaredSize(kv::PackMozLz4(content), static_cast<quint32>(announced)), &error),
            std::nullopt);
        EXPECT_NE(error, "");
    }
}

// The address Korvalen opens for `words` with the engine it stores for `engine`.
QString KorvalenSearch(const ForeignEngine& engine, const QString& words) {
    // Converts the engine with an empty second argument and expects a GET. It then replaces the
    // query placeholder in data1 with the words percent-encoded in the engine's charset; charsets
    // IsUtf8Charset accepts pass an empty name instead.
    const kv::EngineFields fields = kv::ToEngineFields(engine, {});
    EXPECT_FALSE(fields.postMethod);
    QString address = fields.data1;
    return address.replace(
        kv::kQueryPlaceholder,
        kv::PercentEncode(words, kv::IsUtf8Charset(engine.charset) ? QString() : engine.charset));
}

// What a server receives from an address: its place and each query parameter's name and
// bytes in order. Browsers differ only in which bytes they escape, and "+" for blanks.
QStringList Received(const QString& address) {
    const QUrl url(address);
    QStringList received{url.scheme() + "://" + url.host() + url.path()};
    const QByteArray query = url.query(QUrl::FullyEncoded).toLatin1();
    for (QByteArray pair : query.split('&')) {
        if (pair.isEmpty()) continue;
        pair.replace('+', ' ');
        received << QString::fromLatin1(QByteArray::fromPercentEncoding(pair).toHex(' ')) + " | " +
                        QString::fromUtf8(QByteArray::fromPercentEncoding(pair));
    }
    return received;
}

// Looks the engine up by name in the source with that title. The pointer is valid while sources
// lives, and it is null, with a failure recorded, if either is missing.
const ForeignEngine* FindEngine(const std::vector<ImportSource>& sources, const QString& title,
                                const QString& name) {
    if (const ImportSource* source = FindSource(sources, title))
        for (const ForeignEngine& engine : source->engines)
            if (engine.name == name) return &engine;
    ADD_FAILURE() << "no engine " << name.toStdString();
    return nullptr;
}

// The whole way with the real Firefox ESR: a profile it makes in the configuration folder, its
// own engines and the engines its policies add (one with a charset, one posting), each made
// Firefox's default in turn and searched by Firefox; Korvalen's search must send the same.
TEST(BrowserImportTest, RealFirefoxProfileGivesItsEnginesSearchingAsFirefoxDoes) {
    // Policies add two engines. The loop makes each listed engine the default in turn, lets
    // Firefox search, and compares the parsed requests. Posted stays out of the loop because
    // KorvalenSearch expects a GET engine.
    kvtest::RealFirefox firefox;
    if (!firefox.Installed()) GTEST_SKIP() << "firefox-esr is not installed";
    const QJsonArray added{
        QJsonObject{{"Name", "Poisk"},
                    {"URLTemplate", "http://poisk.example/cgi?text={searchTerms}&lr=1"},
                    {"Method", "GET"},
                    {"Encoding", "windows-1251"},
                    {"Alias", "Ps"}},
        QJsonObject{{"Name", "Posted"},
                    {"URLTemplate", "https://post.example/find"},
                    {"Method", "POST"},
                    {"PostData", "q={searchTerms}&from=policy+engine"}}};
    firefox.SetPolicies({{"SearchEngines", QJsonObject{{"Add", added}}}});
    const QString profile = firefox.CreateProfile("main");
    ASSERT_FALSE(profile.isEmpty());

    // The words hold Cyrillic letters, which windows-1251 encodes differently from UTF-8, and a
    // "&" that must be escaped to stay inside one parameter.
    const QString words = QString::fromUtf8("кошки & dogs");
    const QString title = "Firefox main: search engines";
    for (const QString name : {"Google", "Bing", "DuckDuckGo", "Wikipedia (en)", "Poisk"}) {
        SCOPED_TRACE(name.toStdString());
        firefox.SetPolicies({{"SearchEngines", QJsonObject{{"Add", added}, {"Default", name}}}});
        const std::optional<QString> opened = firefox.Search(profile, words);
        ASSERT_TRUE(opened);
        const auto sources = kv::FindBrowserSources();
        const ForeignEngine* engine = FindEngine(sources, title, name);
        ASSERT_TRUE(engine);
        ASSERT_EQ(kv::ForeignEngineError(*engine), "");
        EXPECT_EQ(Received(KorvalenSearch(*engine, words)), Received(*opened))
            << "Firefox opened " << opened->toStdString();
    }

    const auto sources = kv::FindBrowserSources();
    const ForeignEngine* poisk = FindEngine(sources, title, "Poisk");
    ASSERT_TRUE(poisk);
    EXPECT_EQ(poisk->charset, "windows-1251");
    // The policy alias Ps comes out lower-cased.
    EXPECT_EQ(poisk->keywords, QStringList{"ps"});
    // Firefox's own engines keep the "@" keywords Firefox offers them under.
    const ForeignEngine* google = FindEngine(sources, title, "Google");
    ASSERT_TRUE(google);
    EXPECT_EQ(google->keywords, QStringList{"@google"});
    const ForeignEngine* posted = FindEngine(sources, title, "Posted");
    ASSERT_TRUE(posted);
    EXPECT_EQ(posted->keywords, QStringList{});
    EXPECT_TRUE(posted->post);
    EXPECT_EQ(posted->address, "https://post.example/find");
    // The "+" in the policy's post data becomes a blank.
    EXPECT_EQ(posted->params, (kv::FormEntries{{"q", "{searchTerms}"}, {"from", "policy engine"}}));
    EXPECT_EQ(kv::ForeignEngineError(*posted), "");
}

// A policy engine whose policy is gone, and Firefox's own engines when the configuration
// cannot be had, are listed with the reason and refused.
TEST(BrowserImportTest, BuiltInEnginesWithoutTheirAddressesAreRefusedWithTheReason) {
    // Without the installation that compatibility.ini names, neither engine's address can be
    // found.
    const QString profile = kvtest::AddFirefoxProfile("config/mozilla/firefox", "x.default", "x");
    // compatibility.ini names an installation that is not there.
    kvtest::WriteBytes(profile + "/compatibility.ini",
                       "[Compatibility]\nLastPlatformDir=/nonexistent/ff\n"
                       "LastAppDir=/nonexistent/ff/browser\n");
    kvtest::WriteFirefoxSearchSettings(
        profile,
        {QJsonObject{{"id", "policy-Gone"}, {"_name", "Gone"}, {"_loadPath", "[policy]"}},
         QJsonObject{{"id", "no-such-engine"}, {"_name", "Nowhere"}, {"_isConfigEngine", true}}});
    const auto sources = kv::FindBrowserSources();
    ASSERT_EQ(sources.size(), 1u);
    ASSERT_EQ(sources[0].engines.size(), 2u);
    EXPECT_TRUE(kv::ForeignEngineError(sources[0].engines[0]).contains("policy"));
    EXPECT_TRUE(kv::ForeignEngineError(sources[0].engines[1]).contains("Firefox"));
}

// A profile the installed Chromium made: its own Google and Yahoo, and site searches added
// through its settings page with their keywords, one sending its words in a legacy charset (set
// where Chromium keeps it). Each made Chromium's default in turn and searched by Chromium;
// Korvalen's search must send the same.
TEST(BrowserImportTest, RealChromiumProfileGivesItsEnginesSearchingAsChromiumDoes) {
    // Site searches are added through a first browser instance. Its block closes it before
    // SetInputEncoding works on the same folder, and a second instance then runs the searches.
    if (!kvtest::RealChromium::Installed()) GTEST_SKIP() << "chromium is not installed";
    const QString folder = TempHome::Current().ConfigHome() + "/chromium";
    const QList<kvtest::ChromiumSiteSearch> siteSearches{
        {QString::fromUtf8("Wiki é"), "w", "https://w.example/find?q=%s&x=1"},
        {"Latin", "lat", "https://l.example/s/%s"}};
    {
        kvtest::RealChromium chromium(folder);
        ASSERT_TRUE(chromium.IsReady()) << chromium.LastError().toStdString();
        for (const kvtest::ChromiumSiteSearch& search : siteSearches)
            ASSERT_TRUE(chromium.AddSiteSearch(search)) << chromium.LastError().toStdString();
    }
    QString error;
    ASSERT_TRUE(kvtest::RealChromium::SetInputEncoding(folder, "lat", "windows-1252", &error))
        << error.toStdString();

    const QString title = "Chromium Default: site searches";
    const QString words = QString::fromUtf8("cats & é");
    // Each name is paired with the keyword the import must give it; Chromium's own engines get
    // their domain as their keyword.
    const std::pair<QString, QString> engines[] = {{"Google", "google.com"},
                                                   {"Yahoo!", "yahoo.com"},
                                                   {QString::fromUtf8("Wiki é"), "w"},
                                                   {"Latin", "lat"}};
    kvtest::RealChromium chromium(folder);
    ASSERT_TRUE(chromium.IsReady()) << chromium.LastError().toStdString();
    const auto sources = kv::FindBrowserSources();
    for (const auto& [name, keyword] : engines) {
        SCOPED_TRACE(name.toStdString());
        const ForeignEngine* engine = FindEngine(sources, title, name);
        ASSERT_TRUE(engine);
        ASSERT_EQ(kv::ForeignEngineError(*engine), "");
        EXPECT_EQ(engine->keywords, QStringList{keyword});
        const std::optional<QString> opened = chromium.Search(name, words);
        ASSERT_TRUE(opened) << chromium.LastError().toStdString();
        const QString ours = KorvalenSearch(*engine, words);
        EXPECT_EQ(Received(ours), Received(*opened)) << "Chromium opened " << opened->toStdString();
        // In the path Chromium leaves "&" as it is; both reach the server as the same words.
        EXPECT_EQ(
            QByteArray::fromPercentEncoding(QUrl(ours).path(QUrl::FullyEncoded).toLatin1()),
            QByteArray::fromPercentEncoding(QUrl(*opened).path(QUrl::FullyEncoded).toLatin1()));
    }
    const ForeignEngine* latin = FindEngine(sources, title, "Latin");
    ASSERT_TRUE(latin);
    EXPECT_EQ(latin->charset, "windows-1252");
    // Chromium's searches of its own pages cannot be opened by another program.
    const ForeignEngine* bookmarks = FindEngine(sources, title, "Bookmarks");
    ASSERT_TRUE(bookmarks);
    EXPECT_NE(kv::ForeignEngineError(*bookmarks), "");
}

}  // namespace
