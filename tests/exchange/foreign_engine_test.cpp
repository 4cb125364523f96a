/*
 * Foreign engine descriptions are turned into stored EngineFields and back, and each test checks
 * what dispatching a search with those fields hands the browser. Dispatched drives the real
 * SearchDispatcher against a recording launcher. For GET it returns the launched address, and for
 * POST it reads back the generated page. ForeignEngineError decides which engines may convert. The
 * tests also cover escaping markup in POST fields, shrinking icons with a fallback, and keeping
 * keywords in data2 beside the charset.
 */
#include "exchange/foreign_engine.h"

#include "search/post_page_reader.h"
#include "search/search_dispatch.h"
#include "store/engine_keywords.h"
#include "store/icon_conversions.h"
#include "store/property_bag.h"
#include "support/recording_launcher.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

using kv::ForeignEngine;

// What the browser is handed when the engine searches for `words`: the address for GET, the
// generated page's text for POST.
QString Dispatched(const kv::EngineFields& fields, const QString& words) {
    kvtest::RecordingLauncher launcher;
    kv::SearchDispatcher dispatcher(launcher, 60000);
    // The charset is read back from data2's bag, where ToEngineFields stored it.
    const QString charset =
        kv::DecodeFormData(fields.data2).GetData(QLatin1String(kv::kCharsetKey));
    QString error;
    EXPECT_TRUE(dispatcher.DispatchSearch(fields.data1, words, fields.postMethod, &error, charset))
        << error.toStdString();
    // Anything other than one launch returns an empty string, which then fails the caller's
    // comparison.
    if (launcher.targets.size() != 1) return {};
    if (!fields.postMethod) return launcher.targets.first();
    const QString target = launcher.targets.first();
    // The POST target may be a file: URL or a plain path. Either way the page is read as UTF-8
    // text.
    QFile page(target.startsWith("file:") ? QUrl(target).toLocalFile() : target);
    EXPECT_TRUE(page.open(QIODevice::ReadOnly));
    return QString::fromUtf8(page.readAll());
}

TEST(ForeignEngineTest, GetAddressesReceiveTheWordsInTheEnginesCharset) {
    struct Case {
        QString address, charset, words, expected;
    } cases[] = {
        {"https://example.org/find?q={searchTerms}", "", "a é",
         "https://example.org/find?q=%61%20%C3%A9"},
        {"https://example.org/s?q={searchTerms}&n={count?}&l={language}&ie={inputEncoding}",
         "windows-1251", "я", "https://example.org/s?q=%FF&n=&l=*&ie=windows-1251"},
        {"http://example.org/{searchTerms}/", "", "x", "http://example.org/%78/"},
    };
    // Every byte of the words is percent-encoded, plain letters too, in the engine's charset or in
    // UTF-8 when none is set. In windows-1251, "я" becomes the single byte %FF. {count?} is left
    // empty, {language} becomes "*" and {inputEncoding} becomes the charset name.
    for (const Case& c : cases) {
        const ForeignEngine engine{.name = "Site", .address = c.address, .charset = c.charset};
        ASSERT_EQ(kv::ForeignEngineError(engine), QString()) << c.address.toStdString();
        EXPECT_EQ(Dispatched(kv::ToEngineFields(engine, {}), c.words), c.expected);
    }
}

TEST(ForeignEngineTest, PostFieldsArePostedOnceEncodedWithTheWords) {
    // The name must be escaped in the title. Each param is posted once as a hidden field. The
    // quote in the words becomes &quot;, while the "+" and space in a fixed value stay as written.
    const ForeignEngine engine{.name = "Shop <&>",
                               .address = "https://shop.example/search",
                               .post = true,
                               .params = {{"sort", "date desc+1"}, {"q", "{searchTerms}"}}};
    const kv::EngineFields fields = kv::ToEngineFields(engine, {});
    ASSERT_TRUE(fields.postMethod);
    const QString page = Dispatched(fields, "a\"b");
    EXPECT_TRUE(page.contains("<title>Shop &lt;&amp;&gt;</title>")) << page.toStdString();
    EXPECT_TRUE(page.contains("action=\"https://shop.example/search\""));
    EXPECT_TRUE(page.contains("name=\"sort\" type=\"hidden\" value=\"date desc+1\""));
    EXPECT_TRUE(page.contains("name=\"q\" type=\"hidden\" value=\"a&quot;b\""));
}

// An imported engine's fields are written into the page as text: markup in them cannot add a
// form that sends elsewhere.
TEST(ForeignEngineTest, PostFieldsCannotAddAFormToThePage) {
    // Markup in the name and in a param's name and value must stay text. The stored page keeps a
    // single form, NonWebFormTarget finds no non-web target, and the page still dispatches.
    const ForeignEngine engine{
        .name = "Shop</title><form action=\"javascript:alert(1)\">",
        .address = "https://shop.example/search",
        .post = true,
        .params = {{"q\"><form action=\"javascript:alert(1)\">", "{searchTerms}"},
                   {"n", "'></form><form id='form' action='vbscript:msgbox(1)'>"}}};
    ASSERT_EQ(kv::ForeignEngineError(engine), QString());
    const kv::EngineFields fields = kv::ToEngineFields(engine, {});
    EXPECT_FALSE(kv::NonWebFormTarget(fields.data1)) << fields.data1.toStdString();
    EXPECT_EQ(fields.data1.count("<form"), 1) << fields.data1.toStdString();
    EXPECT_FALSE(Dispatched(fields, "x").isEmpty());
}

TEST(ForeignEngineTest, RefusesWhatCannotBecomeASearch) {
    // Refused cases are an empty name, and non-http schemes for GET and for POST. Others lack
    // {searchTerms} in the address or, for POST, in every param. The last two use prefixed
    // parameters that only a browser fills.
    const ForeignEngine refused[] = {
        {.name = "", .address = "https://example.org/?q={searchTerms}"},
        {.name = "Ftp", .address = "ftp://example.org/?q={searchTerms}"},
        {.name = "Js", .address = "javascript:alert('{searchTerms}')"},
        {.name = "PostJs",
         .address = "javascript:alert('{searchTerms}')",
         .post = true,
         .params = {{"q", "{searchTerms}"}}},
        {.name = "PostData",
         .address = "data:text/html,<form action=\"{searchTerms}\">",
         .post = true,
         .params = {{"q", "{searchTerms}"}}},
        {.name = "PostVbs", .address = "vbscript:msgbox({searchTerms})", .post = true},
        {.name = "NoTerms", .address = "https://example.org/"},
        {.name = "PostNoTerms",
         .address = "https://example.org/",
         .post = true,
         .params = {{"q", "x"}}},
        {.name = "Browser", .address = "{google:baseURL}search?q={searchTerms}&{google:imageURL}"},
        {.name = "Browser2", .address = "https://example.org/?q={searchTerms}&x={moz:locale}"},
    };
    for (const ForeignEngine& engine : refused)
        EXPECT_NE(kv::ForeignEngineError(engine), QString()) << engine.name.toStdString();
}

// A 48x48 picture is stored at 16x16 with its colour kept. Bytes that are not a picture, or empty
// bytes, give the fallback string unchanged.
TEST(ForeignEngineTest, IconsAreShrunkAndUnreadableOnesGetTheFallback) {
    QImage big(48, 48, QImage::Format_RGB32);
    big.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    big.save(&buffer, "PNG");
    ForeignEngine engine{
        .name = "Site", .address = "https://example.org/?q={searchTerms}", .iconFile = png};
    const QImage stored = kv::BlobToPicture(kv::ToEngineFields(engine, "fallback").icon);
    EXPECT_EQ(stored.size(), QSize(16, 16));
    EXPECT_EQ(stored.pixelColor(8, 8), QColor(Qt::red));
    engine.iconFile = "not a picture";
    EXPECT_EQ(kv::ToEngineFields(engine, "fallback").icon, "fallback");
    engine.iconFile.clear();
    EXPECT_EQ(kv::ToEngineFields(engine, "fallback").icon, "fallback");
}

// The keywords go into the stored bag beside the charset, normalised, and come back out; a row
// stored before engines had keywords gives none.
TEST(ForeignEngineTest, KeywordsAreKeptInTheStoredBagAndGivenBack) {
    // Keywords are lower-cased, trimmed, split on spaces and deduplicated with the first kept, so
    // {"W", " wi ki ", "w"} gives w, wi, ki.
    const ForeignEngine engine{.name = "Wiki",
                               .address = "https://wiki.example/?q={searchTerms}",
                               .charset = "windows-1251",
                               .keywords = {"W", " wi ki ", "w"}};
    const kv::EngineFields fields = kv::ToEngineFields(engine, QString());
    EXPECT_EQ(kv::EngineKeywords(fields.data2), (QStringList{"w", "wi", "ki"}));
    EXPECT_EQ(kv::DecodeFormData(fields.data2).GetData(QLatin1String(kv::kCharsetKey)),
              "windows-1251");
    QString error;
    const auto back = kv::FromEngineFields(fields, &error);
    ASSERT_TRUE(back) << error.toStdString();
    EXPECT_EQ(back->keywords, (QStringList{"w", "wi", "ki"}));

    // A bag holding only the charset stands for an older row. It must give no keywords and still
    // keep the charset.
    kv::EngineFields older = fields;
    kv::cData bag;
    bag.SetData(QLatin1String(kv::kCharsetKey), "windows-1251");
    older.data2 = kv::EncodeFormData(bag);
    const auto olderBack = kv::FromEngineFields(older, &error);
    ASSERT_TRUE(olderBack) << error.toStdString();
    EXPECT_EQ(olderBack->keywords, QStringList{});
    EXPECT_EQ(olderBack->charset, "windows-1251");
}

}  // namespace
