/*
 * OpenSearch description XML is read into a ForeignEngine with its name, GET or POST address and
 * Params, the charset from InputEncoding, and the icon either as inline bytes or as an address.
 * Fixture files come from the folder named by KV_OPENSEARCH_FIXTURES. Other documents are built by
 * WithUrl, which wraps a Url element in a minimal named description. Refusals are checked by the
 * start of the error text. They cover malformed XML, missing or unusable Url elements, non-web
 * schemes, every kind of entity declaration, and oversize input in memory and on disk. Later tests
 * check how template parameters are filled and how a description with only a search form page is
 * refused.
 */
#include "exchange/opensearch_description.h"

#include "search/search_template.h"
#include "support/temp_home.h"

#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

namespace {

using kv::ReadOpenSearchDescription;

QString Fixture(const char* name) {
    // KV_OPENSEARCH_FIXTURES must be a string literal, since it is joined to "/" at compile time.
    return QStringLiteral(KV_OPENSEARCH_FIXTURES "/") + QLatin1String(name);
}

// A description whose text/html Url is `url` (a whole element).
QByteArray WithUrl(const QByteArray& url) {
    // The root has no namespace, and these documents still read successfully.
    return "<OpenSearchDescription>"
           "<ShortName>Site</ShortName>" +
           url + "</OpenSearchDescription>";
}

TEST(OpenSearchDescriptionTest, ReadsGetPostAndLegacyCharsetDescriptions) {
    struct Case {
        const char* file;
        QString name, address;
        bool post;
        kv::FormEntries params;
        QString charset, iconAddress;
    } cases[] = {
        {"get.xml",
         "Example Wiki",
         "https://wiki.example/search?q={searchTerms}&page={startPage?}&src=os",
         false,
         {},
         "",
         ""},
        {"post.xml",
         "Shop & Co",
         "https://shop.example/find",
         true,
         {{"sort", "price asc"}, {"query", "{searchTerms}"}, {"lang", "{language}"}},
         "",
         "https://shop.example/favicon.ico"},
        {"windows-1251.xml",
         "Поиск",
         "http://poisk.example/cgi?text={searchTerms}&ie={inputEncoding}",
         false,
         {},
         "windows-1251",
         ""},
    };
    // In get.xml the optional {startPage?} stays in the address as written, and its inline image
    // leaves no icon address. "Shop & Co" shows XML entities decoded. Params keep document order.
    // The third fixture's Cyrillic name is decoded from its own encoding.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        QString error;
        const auto read = kv::ReadOpenSearchDescriptionFile(Fixture(c.file), &error);
        ASSERT_TRUE(read) << error.toStdString();
        EXPECT_EQ(read->name, c.name);
        EXPECT_EQ(read->address, c.address);
        EXPECT_EQ(read->post, c.post);
        EXPECT_EQ(read->params, c.params);
        EXPECT_EQ(read->charset, c.charset);
        // An empty string gives an empty QUrl, which is what a description without an icon address
        // must produce.
        EXPECT_EQ(read->iconAddress, QUrl(c.iconAddress));
    }
}

TEST(OpenSearchDescriptionTest, TakesTheFirstInputEncodingThatIsACharset) {
    const QByteArray get =
        "<Url type=\"text/html\" template=\"https://a.example/?q={searchTerms}\"/>";
    // The first InputEncoding is not a charset name and the second is unknown, so Shift_JIS is
    // taken ahead of the later UTF-8.
    const auto read = ReadOpenSearchDescription(
        WithUrl("<InputEncoding>windows-125{inputEncoding}1</InputEncoding>"
                "<InputEncoding>no-such-charset</InputEncoding>"
                "<InputEncoding>Shift_JIS</InputEncoding><InputEncoding>UTF-8</InputEncoding>" +
                get),
        nullptr);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->charset, "Shift_JIS");
    // When no InputEncoding is known, the description is still accepted and the charset is empty.
    const auto unknown = ReadOpenSearchDescription(
        WithUrl("<InputEncoding>no-such-charset</InputEncoding>" + get), nullptr);
    ASSERT_TRUE(unknown);
    EXPECT_EQ(unknown->charset, QString());
}

TEST(OpenSearchDescriptionTest, TakesTheSixteenPixelDataImage) {
    QString error;
    const auto read = kv::ReadOpenSearchDescriptionFile(Fixture("get.xml"), &error);
    ASSERT_TRUE(read) << error.toStdString();
    // The inline data image must decode to 16x16. Taking it leaves the icon address empty.
    const QImage icon = QImage::fromData(read->iconFile);
    EXPECT_EQ(icon.size(), QSize(16, 16));
    EXPECT_TRUE(read->iconAddress.isEmpty());

    // An image that is neither data nor a web address is left out, not taken as the address.
    const auto odd = ReadOpenSearchDescription(
        WithUrl("<Url type=\"text/html\" template=\"https://a.example/?q={searchTerms}\"/>"
                "<Image width=\"16\">file:///etc/passwd</Image>"
                "<Image width=\"16\">data:image/png;base64,@@@</Image>"
                "<Image>https://a.example/i.png</Image>"),
        &error);
    ASSERT_TRUE(odd) << error.toStdString();
    EXPECT_EQ(odd->iconAddress, QUrl("https://a.example/i.png"));
    EXPECT_TRUE(odd->iconFile.isEmpty());
}

TEST(OpenSearchDescriptionTest, RefusesBadDocumentsWithAReason) {
    const QByteArray get =
        "<Url type=\"text/html\" template=\"https://a.example/?q={searchTerms}\"/>";
    struct Case {
        const char* what;
        QByteArray document;
        QString errorStart;
    } cases[] = {
        {"not well-formed", WithUrl(get).chopped(3), "The description is not well-formed XML"},
        {"empty", "", "The description is not well-formed XML"},
        {"not a description", "<html><body/></html>", "The file is not an OpenSearch description."},
        {"no text/html Url",
         WithUrl(
             "<Url type=\"application/rss+xml\" template=\"https://a.example/?q={searchTerms}\"/>"),
         "The description has no search address for web pages"},
        {"suggestions only",
         WithUrl("<Url type=\"text/html\" rel=\"suggestions\" "
                 "template=\"https://a.example/?q={searchTerms}\"/>"),
         "The description has no search address for web pages"},
        {"no searchTerms", WithUrl("<Url type=\"text/html\" template=\"https://a.example/\"/>"),
         "Its address has no place for the search words."},
        {"post without searchTerms",
         WithUrl("<Url type=\"text/html\" method=\"post\" "
                 "template=\"https://a.example/?q={searchTerms}\"><Param name=\"a\" value=\"b\"/>"
                 "</Url>"),
         "Its address has no place for the search words."},
        {"javascript",
         WithUrl("<Url type=\"text/html\" template=\"javascript:x('{searchTerms}')\"/>"),
         "Its address is not an http or https address."},
        {"file", WithUrl("<Url type=\"text/html\" template=\"file:///tmp/{searchTerms}\"/>"),
         "Its address is not an http or https address."},
        {"unknown method",
         WithUrl("<Url type=\"text/html\" method=\"put\" "
                 "template=\"https://a.example/?q={searchTerms}\"/>"),
         "Its search address is sent with the method \"put\""},
        {"no name", "<OpenSearchDescription>" + get + "</OpenSearchDescription>",
         "It has no name."},
        {"external entity",
         "<!DOCTYPE OpenSearchDescription [<!ENTITY name SYSTEM \"file:///etc/hostname\">]>" +
             WithUrl(get).replace("Site", "&name;"),
         "The description declares entities"},
        {"entity expansion",
         "<!DOCTYPE OpenSearchDescription [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b "
         "\"&a;&a;&a;&a;\">]>" +
             WithUrl(get).replace("Site", "&b;"),
         "The description declares entities"},
        {"parameter entity",
         "<!DOCTYPE OpenSearchDescription [<!ENTITY % p SYSTEM \"http://127.0.0.1:9/x\"> %p;]>" +
             WithUrl(get),
         "The description declares entities"},
        {"outside DTD",
         "<!DOCTYPE OpenSearchDescription SYSTEM \"http://127.0.0.1:9/os.dtd\">" + WithUrl(get),
         "The description declares entities"},
        {"huge", WithUrl(get).replace("Site", QByteArray(kv::kMaxOpenSearchDescriptionBytes, 'x')),
         "The description is larger than 256 KiB."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QString error;
        EXPECT_FALSE(ReadOpenSearchDescription(c.document, &error));
        EXPECT_TRUE(error.startsWith(c.errorStart)) << error.toStdString();
    }
    // A bare DOCTYPE declares nothing and is harmless.
    EXPECT_TRUE(
        ReadOpenSearchDescription("<!DOCTYPE OpenSearchDescription>" + WithUrl(get), nullptr));
}

TEST(OpenSearchDescriptionTest, HugeOrMissingFilesAreRefused) {
    // The file is four times the limit. It must be refused with the size message, and a missing
    // path gets its own message.
    const QString huge = kvtest::TempHome::Current().Root() + "/huge.xml";
    QFile file(huge);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(
        WithUrl("<Url type=\"text/html\" template=\"https://a.example/?q={searchTerms}\"/>"
                "<Description>" +
                QByteArray(4 * kv::kMaxOpenSearchDescriptionBytes, 'x') + "</Description>"));
    file.close();
    QString error;
    EXPECT_FALSE(kv::ReadOpenSearchDescriptionFile(huge, &error));
    EXPECT_TRUE(error.startsWith("The description is larger")) << error.toStdString();
    EXPECT_FALSE(kv::ReadOpenSearchDescriptionFile(huge + ".missing", &error));
    EXPECT_TRUE(error.startsWith("The file cannot be read")) << error.toStdString();
}

TEST(OpenSearchDescriptionTest, OpenSearchParametersAreFilledAsFirefoxFillsThem) {
    // In the XML attribute, &amp; reads as "&". Required parameters get fixed values: startPage 1,
    // startIndex 1, count 20, outputEncoding UTF-8. The optional ones are left empty, and
    // {searchTerms} becomes the capture marker.
    const auto read = ReadOpenSearchDescription(
        WithUrl("<Url type=\"text/html\" template=\"https://a.example/s?q={searchTerms}&amp;"
                "p={startPage}&amp;i={startIndex}&amp;n={count}&amp;o={outputEncoding}&amp;"
                "t={time:start?}&amp;l={language?}\"/>"),
        nullptr);
    ASSERT_TRUE(read);
    EXPECT_EQ(kv::ForeignEngineError(*read), "");
    EXPECT_EQ(kv::ToEngineFields(*read, {}).data1,
              kv::GetTemplate(QStringLiteral("https://a.example/s?q=%1&p=1&i=1&n=20&o=UTF-8&t=&l=")
                                  .arg(kv::kCaptureMarker)));

    // A parameter nobody defines: the file is refused for it, without blaming a browser.
    QString error;
    // Any parameter without a known value refuses the whole description, with exactly this
    // message.
    EXPECT_FALSE(ReadOpenSearchDescription(
        WithUrl("<Url type=\"text/html\" template=\"https://a.example/?q={searchTerms}&amp;"
                "x={custom}\"/>"),
        &error));
    EXPECT_EQ(error, "It uses {custom}, a template parameter Korvalen cannot fill in.");
}

// A description with only a rel="searchform" Url is refused with a message naming that attribute.
// Next to a results Url, it is ignored.
TEST(OpenSearchDescriptionTest, OnlyASearchFormPageIsRefusedForWhatItIs) {
    QString error;
    EXPECT_FALSE(ReadOpenSearchDescription(
        WithUrl("<Url type=\"text/html\" rel=\"searchform\" template=\"https://a.example/\"/>"),
        &error));
    EXPECT_TRUE(error.contains("rel=\"searchform\"")) << error.toStdString();
    // Beside a results address, the search form page does not matter.
    EXPECT_TRUE(ReadOpenSearchDescription(
        WithUrl("<Url type=\"text/html\" rel=\"searchform\" template=\"https://a.example/\"/>"
                "<Url type=\"text/html\" template=\"https://a.example/?q={searchTerms}\"/>"),
        nullptr));
}

}  // namespace
