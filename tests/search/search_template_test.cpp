/*
 * Checks the helpers behind search templates: names proposed from a site address, field records in
 * a cData bag, start tags, and form encoding and decoding in several charsets. It also covers the
 * placeholder swap in GetTemplate and the self-submitting page PostTemplate builds for a POST
 * form. Table-driven tests name the failing input in their message. The POST page tests feed
 * FormUrlEncode output into PostTemplate, so both must agree on the body format.
 */
#include "search/search_template.h"
#include "search/search_dispatch.h"
#include "store/property_bag.h"

#include <gtest/gtest.h>

namespace kv {
namespace {

TEST(SearchTemplateTest, ProposedNamesFollowTheSiteDomain) {
    // Hosts are cut to their last two labels, so "shop.example.co.uk" gives "co.uk" and the name
    // "Co"; ports stay in the domain, each hyphen becomes a blank in the name, and numeric hosts
    // keep host and port as the name.
    const struct {
        const char* address;
        const char* domain;
        const char* name;
    } cases[] = {
        {"https://my-site.example/find?q=1", "my-site.example", "My Site"},
        {"http://search.my-site.example/", "my-site.example", "My Site"},
        {"http://shop.example.co.uk/", "co.uk", "Co"},
        {"http://example.org:8080/x", "example.org:8080", "Example"},
        {"http://a--b.example/", "a--b.example", "A  b"},
        {"localhost/path", "localhost", "Localhost"},
        {"http://127.0.0.1:8080/find", "127.0.0.1:8080", "127.0.0.1:8080"},
        {"http://[::1]:8080/", "[::1]:8080", "[::1]:8080"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GetDomain(c.address), c.domain) << c.address;
        EXPECT_EQ(NameFromURL(c.address), c.name) << c.address;
    }
}

TEST(SearchTemplateTest, FieldRecordsAreFoundByKindNameAndType) {
    // Records go under keys "1", "2", "3" with their parts joined by NUL; the fourth record is
    // written by hand with only two parts, and Count is raised to 4 so lookups reach it.
    cData bag;
    AddFieldRecord(bag, "INPUT", "lang", "RADIO", "en");
    AddFieldRecord(bag, "select", "sort", "", "date+desc");
    AddFieldRecord(bag, "input", "lang", "radio", "de");
    bag.SetData("4", QString("input") + QChar(0) + "broken");
    bag.SetData("Count", "4");

    // Kind and type are stored in lower case, so "INPUT" and "RADIO" come back as "input" and
    // "radio", while the name and value keep their case.
    EXPECT_EQ(bag.GetData("1"),
              QString("input") + QChar(0) + "lang" + QChar(0) + "radio" + QChar(0) + "en");
    EXPECT_EQ(FindFieldValue(bag, "input", "lang", "radio"), "en");  // the first match wins
    // "SELECT" finds the stored "select", so the kind is compared without case.
    EXPECT_EQ(FindFieldValue(bag, "SELECT", "sort", ""), "date+desc");
    EXPECT_EQ(FindFieldValue(bag, "input", "Lang", "radio"), "");  // names keep their case
    EXPECT_EQ(FindFieldValue(bag, "input", "broken", ""), "");     // short records are skipped
    EXPECT_EQ(FindFieldValue(cData(), "input", "lang", "radio"), "");
}

TEST(SearchTemplateTest, StartTagLeavesOutEmptyValuesAndEscapesTheRest) {
    // With no tag name the result is empty whatever the attributes.
    EXPECT_EQ(BuildStartTag("", {{"id", "x"}}), "");
    // The empty name attribute is dropped, and & and " in values become &amp; and &quot;.
    EXPECT_EQ(BuildStartTag("form", {{"id", "form"}, {"name", ""}, {"action", "/s?a=1&b=\"2\""}}),
              "<form id=\"form\" action=\"/s?a=1&amp;b=&quot;2&quot;\">");
}

TEST(SearchTemplateTest, FormEncodingMatchesWhatABrowserSends) {
    const struct {
        const char* charset;
        QString value;
        QByteArray encoded;
    } cases[] = {
        {"UTF-8", "a b+c&d%e=f\"g<h", "a+b%2Bc%26d%25e%3Df%22g%3Ch"},
        {"UTF-8", QString::fromUtf8("é*-._~"), "%C3%A9*-._%7E"},
        {"windows-1252", QString::fromUtf8("é"), "%E9"},
        {"windows-1251", QString::fromUtf8("мир"), "%EC%E8%F0"},
        {"Shift_JIS", QString::fromUtf8("日本"), "%93%FA%96%7B"},
        {"EUC-KR", QString::fromUtf8("한"), "%C7%D1"},
        // A character the charset lacks goes as a numeric reference.
        {"windows-1251", QString::fromUtf8("日"), "%26%2326085%3B"},
    };
    // Each value is encoded in its charset and decoded back with the same charset; a blank becomes
    // "+", "*-._" stay literal, and "~" is escaped.
    for (const auto& c : cases) {
        const QByteArray body = FormUrlEncode({{"q", c.value}}, c.charset);
        EXPECT_EQ(body, "q=" + c.encoded) << c.charset;
        const FormEntries back = FormUrlDecode(body, c.charset);
        ASSERT_EQ(back.size(), 1);
        // For the numeric-reference case, only the encoding and the entry count are checked.
        if (!c.encoded.startsWith("%26%23")) {
            EXPECT_EQ(back.first().second, c.value) << c.charset;
        }
    }
}

TEST(SearchTemplateTest, DecodingStopsAtAPieceWithoutEquals) {
    // The empty piece between "&&" has no "=", so decoding stops there and "d=4" is dropped; an
    // empty value after "=" still counts.
    const FormEntries entries = FormUrlDecode("a=1&b=&c=3&&d=4", "utf-8");
    ASSERT_EQ(entries.size(), 3);
    EXPECT_EQ(entries.at(1), (QPair<QString, QString>("b", "")));
    EXPECT_EQ(FormUrlDecode("a=1&", "utf-8").size(), 1);
}

// Every capture marker becomes the placeholder, not just the first, and the rest of the address is
// unchanged.
TEST(SearchTemplateTest, GetTemplatePutsThePlaceholderWhereverTheMarkerWas) {
    EXPECT_EQ(
        GetTemplate(QString("http://s.example/find?h=1&q=") + kCaptureMarker +
                    "&r=" + kCaptureMarker),
        QString("http://s.example/find?h=1&q=") + kQueryPlaceholder + "&r=" + kQueryPlaceholder);
}

TEST(SearchTemplateTest, PostPageHoldsTheDecodedFieldsEscaped) {
    const PostForm form{.title = "Find <it> & \"more\"",
                        .name = "f",
                        .action = "http://s.example/post?x=1&y=2",
                        .method = "post",
                        .enctype = "",
                        .charset = "UTF-8"};
    // The trailing "&" leaves an empty last piece, which decoding drops, so the page holds exactly
    // three inputs.
    const QByteArray body =
        FormUrlEncode({{"q", kCaptureMarker}, {"sort", "date+desc"}, {"t", "a&b=c \"<é>\" 100%"}},
                      "UTF-8") +
        "&";
    const QString page = PostTemplate(form, body);
    // The title and attribute values are escaped, the empty enctype and the accept-charset for
    // UTF-8 are left out, each field becomes a hidden input, and the marker field's value becomes
    // the placeholder.
    EXPECT_EQ(page,
              QString("<html><title>Find &lt;it&gt; &amp; &quot;more&quot;</title>"
                      "<body onload=\"document.getElementById('form').submit();\">"
                      "<form id=\"form\" name=\"f\" action=\"http://s.example/post?x=1&amp;y=2\" "
                      "method=\"post\">"
                      "<input name=\"q\" type=\"hidden\" value=\"") +
                  kQueryPlaceholder +
                  QString::fromUtf8("\">"
                                    "<input name=\"sort\" type=\"hidden\" value=\"date+desc\">"
                                    "<input name=\"t\" type=\"hidden\" value=\"a&amp;b=c "
                                    "&quot;&lt;é&gt;&quot; 100%\">"
                                    "<noscript><input type=\"submit\" style=\"text-align: "
                                    "center\" align=\"center\" id=\"submit\" value=\"Search\">"
                                    "</noscript></form></body></html>"));
}

TEST(SearchTemplateTest, PostPageOfALegacyPageAsksForItsCharset) {
    // A legacy charset adds accept-charset, and the body is decoded with that charset, so
    // "%EC%E8%F0" appears in the page as "мир".
    const QString page =
        PostTemplate({.action = "http://s.example/", .method = "post", .charset = "windows-1251"},
                     "q=%EC%E8%F0");
    EXPECT_TRUE(page.contains("method=\"post\" accept-charset=\"windows-1251\">"));
    EXPECT_TRUE(page.contains(QString::fromUtf8("value=\"мир\"")));
}

}  // namespace
}  // namespace kv
