/*
 * Checks how the address a page produced for a typed probe text is turned into a search template,
 * and how keywords are then encoded the same way. Three helpers build addresses the way a page
 * would, using Qt's encoders: component style, form style in a given charset, and text pasted raw.
 * LearnSearchAddress must find the whole probe in such an address, report which encoding and
 * charset it used, and leave a template with kQueryPlaceholder where the probe stood.
 * EncodeKeywords must then fill that template so the result matches what the page would have
 * built.
 */
#include "search/capture_probe.h"
#include "search/charset_text.h"
#include "search/keyword_encoding.h"
#include "search/search_dispatch.h"

#include <QStringEncoder>
#include <QUrl>

#include <gtest/gtest.h>

namespace kv {
namespace {

// The text as a page's own script or form puts it into an address, made with Qt's encoder, not
// with the code under test.
QString AsComponent(const QString& text) {
    // QUrl keeps letters, digits and -._~ by default; adding !*'() gives the set JavaScript's
    // encodeURIComponent leaves unescaped, so the text is always UTF-8 with each other byte as
    // %XX.
    return QString::fromLatin1(QUrl::toPercentEncoding(text, "!~*'()"));
}
// Encodes the text in the page's charset, then handles one byte at a time: a blank becomes +,
// letters, digits and *-._~ stay, and every other byte becomes %XX. A multi-byte character
// therefore turns into several %XX.
QString AsForm(const QString& text, const char* charset) {
    QStringEncoder encoder(charset);
    QByteArray bytes = encoder.encode(text);
    QByteArray out;
    for (const char c : bytes) {
        if (c == ' ')
            out += '+';
        else
            out += QByteArray(1, c).toPercentEncoding("*-._");
    }
    return QString::fromLatin1(out);
}
// Besides the unreserved characters, the URL separators & / ? = + : ; , @ $ stay raw, while blanks
// and non-ASCII bytes are still percent-encoded.
QString AsPastedIntoAddress(const QString& text) {
    // What the browser's address parser leaves of text a script pasted in as it is.
    return QString::fromLatin1(QUrl::toPercentEncoding(text, "-_.!~*'()&/?=+:;,@$"));
}

// The separators are characters the three styles write differently. A blank becomes + in form
// style and %20 in the others, & and / stay raw only when pasted, and é depends on the charset.
// The IsIn checks show that a single probe word matches whatever its case.
TEST(CaptureProbeTest, TheProbeIsFiveUnusualWordsWithTheSeparatorsBetween) {
    const CaptureProbe probe = CaptureProbe::Random();
    ASSERT_EQ(probe.words.size(), 5);
    EXPECT_NE(CaptureProbe::Random().words, probe.words);
    EXPECT_EQ(probe.Text(), probe.words.at(0) + " " + probe.words.at(1) + "&" + probe.words.at(2) +
                                "/" + probe.words.at(3) + QChar(0xE9) + probe.words.at(4));
    EXPECT_TRUE(probe.IsIn(QString("https://x.example/?q=") + probe.words.at(2).toUpper()));
    EXPECT_FALSE(probe.IsIn(QString("https://x.example/?q=search")));
}

// Whatever way the page put the typed text into its address, the learned engine puts the same
// text there the same way.
TEST(CaptureProbeTest, TheLearnedStyleSendsTheTextAsThePageDid) {
    const CaptureProbe probe = CaptureProbe::Random();
    const QString text = probe.Text();
    // The words a user would search for, made of the same separator characters as the probe.
    const QString words = QString::fromUtf8("a b&c/é");
    const struct {
        const char* name;
        QString address;
        const char* pageCharset;
        const char* encoding;
        const char* charset;
    } cases[] = {
        {"form query", "http://s.example/find?h=1&q=" + AsForm(text, "UTF-8") + "&x=y", "UTF-8",
         kFormEncoding, "UTF-8"},
        {"form on a legacy page", "http://s.example/find?q=" + AsForm(text, "windows-1252"),
         "windows-1252", kFormEncoding, "windows-1252"},
        {"script path", "http://s.example/search/" + AsComponent(text), "UTF-8", kComponentEncoding,
         "UTF-8"},
        {"script on a legacy page", "http://s.example/r?search_query=" + AsComponent(text),
         "windows-1252", kComponentEncoding, "UTF-8"},
        {"fragment", "http://s.example/app#/search/" + AsComponent(text), "UTF-8",
         kComponentEncoding, "UTF-8"},
        {"pasted as it is", "http://s.example/s?q=" + AsPastedIntoAddress(text) + "&n=1", "UTF-8",
         kAddressEncoding, "UTF-8"},
        {"twice", "http://s.example/s?q=" + AsComponent(text) + "&oq=" + AsComponent(text), "UTF-8",
         kComponentEncoding, "UTF-8"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QString error;
        const std::optional<LearnedAddress> learned =
            LearnSearchAddress(c.address, probe, c.pageCharset, &error);
        ASSERT_TRUE(learned) << error.toStdString();
        EXPECT_EQ(learned->encoding, c.encoding);
        EXPECT_EQ(learned->charset, c.charset);
        // No probe word may survive in the template, or a later search would carry it along.
        EXPECT_FALSE(probe.IsIn(learned->searchTemplate)) << learned->searchTemplate.toStdString();
        QString again = learned->searchTemplate;
        again.replace(kQueryPlaceholder, EncodeKeywords(text, learned->encoding, learned->charset));
        // Refilling the template with the probe itself must rebuild the captured address exactly,
        // including the parameters around it.
        EXPECT_EQ(again, c.address);
        // And the words a user types go where the page would put them.
        QString expected = c.address;
        // The probe as the page's own style encoded it, so it can be swapped for the user's words
        // encoded the same way.
        const QString page =
            c.encoding == QLatin1String(kFormEncoding)
                ? AsForm(text, c.charset)
                : (c.encoding == QLatin1String(kAddressEncoding) ? AsPastedIntoAddress(text)
                                                                 : AsComponent(text));
        const QString pageWords =
            c.encoding == QLatin1String(kFormEncoding)
                ? AsForm(words, c.charset)
                : (c.encoding == QLatin1String(kAddressEncoding) ? AsPastedIntoAddress(words)
                                                                 : AsComponent(words));
        // The expected address is the captured one with the page's encoding of the probe replaced
        // by its encoding of the user's words.
        expected.replace(page, pageWords);
        QString filled = learned->searchTemplate;
        filled.replace(kQueryPlaceholder,
                       EncodeKeywords(words, learned->encoding, learned->charset));
        EXPECT_EQ(filled, expected);
    }
}

// When the whole probe, in the typed order, cannot be found in the address, learning fails and
// error carries the reason. Words that are swapped or spread over several parameters count as only
// part of the text.
TEST(CaptureProbeTest, AnAddressWithoutTheTypedTextTeachesNothing) {
    const CaptureProbe probe = CaptureProbe::Random();
    const struct {
        QString address;
        const char* reason;
    } cases[] = {
        {"http://s.example/results", "the address holds none of the typed words"},
        {"http://s.example/?q=" + probe.words.at(0),
         "the address holds only part of the typed words"},
        // The words out of order are not what was typed.
        {"http://s.example/?q=" + probe.words.at(1) + "+" + probe.words.at(0) +
             "&r=" + probe.words.at(2) + probe.words.at(3) + probe.words.at(4),
         "the address holds only part of the typed words"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address.toStdString());
        QString error;
        EXPECT_FALSE(LearnSearchAddress(c.address, probe, "UTF-8", &error));
        EXPECT_EQ(error, c.reason);
    }
}

// An empty or unknown encoding falls back to PercentEncode. In form style with windows-1251, é is
// missing from the charset and becomes &#233;: "&" becomes %26, "#" becomes %23, the digits 233
// stay and ";" becomes %3B, giving a+b%26%26%23233%3B.
TEST(KeywordEncodingTest, EnginesWithoutAStyleKeepSendingEveryByteEncoded) {
    const QString words = QString::fromUtf8("a b&é");
    EXPECT_EQ(EncodeKeywords(words, QString(), QString()), PercentEncode(words));
    EXPECT_EQ(EncodeKeywords(words, "unknown", QString()), PercentEncode(words));
    EXPECT_EQ(EncodeKeywords(words, kFormEncoding, "windows-1251"), "a+b%26%26%23233%3B");
}

}  // namespace
}  // namespace kv
