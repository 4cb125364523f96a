// The bytes a website report sends, and how the maker's answer is judged.
#include "report/report_body.h"
#include "report/report_answer.h"

#include <gtest/gtest.h>

namespace kv {
namespace {

// Each case pairs a report with the exact body bytes it must produce; what names the case in the
// failure output.
struct BodyCase {
    const char* what;
    WebsiteReport report;
    const char* body;
};

// The cases show that every byte is sent as %XX in uppercase hex, letters and digits included, so
// "a" goes out as %61. The fields always stand in the order address, email, text, and an empty
// field still appears as a name with an empty value. Email and text lose their outer blanks but
// the address does not. LF, CR LF and a lone CR all become CR LF, and in "x\n " only the trailing
// blank is trimmed, so the break before it is kept.
TEST(ReportBodyTest, EncodesEveryByteOfEachField) {
    const BodyCase cases[] = {
        {"both optional fields empty",
         {QStringLiteral("http://a.b/"), {}, {}},
         "address=%68%74%74%70%3A%2F%2F%61%2E%62%2F&email=&text="},
        {"an address with a query string, letters included",
         {QStringLiteral("http://x.y/s?q=a&b=1"), {}, {}},
         "address=%68%74%74%70%3A%2F%2F%78%2E%79%2F%73%3F%71%3D%61%26%62%3D%31&email=&text="},
        {"blanks around the fields are dropped, blanks inside are sent",
         {QStringLiteral("a"), QStringLiteral("  a b  "), QStringLiteral(" c  d ")},
         "address=%61&email=%61%20%62&text=%63%20%20%64"},
        {"the address is sent as it stands, blanks included",
         {QStringLiteral(" a "), {}, {}},
         "address=%20%61%20&email=&text="},
        {"fields of blanks only are empty",
         {QStringLiteral("a"), QStringLiteral("   "), QStringLiteral(" ")},
         "address=%61&email=&text="},
        {"line breaks of the text box go out as CR LF",
         {QStringLiteral("a"), {}, QStringLiteral("x\ny\r\nz\rw")},
         "address=%61&email=&text=%78%0D%0A%79%0D%0A%7A%0D%0A%77"},
        {"a line break at the end is kept",
         {QStringLiteral("a"), {}, QStringLiteral("x\n ")},
         "address=%61&email=&text=%78%0D%0A"},
        {"characters beyond ASCII become their UTF-8 bytes",
         {QStringLiteral("a"), {}, QStringLiteral("\u00e9")},
         "address=%61&email=&text=%C3%A9"},
    };
    for (const BodyCase& c : cases) {
        // The body is compared as raw bytes, so any change to case, order or separators fails
        // here.
        EXPECT_EQ(ReportBody(c.report), QByteArray(c.body)) << c.what;
    }
}

// judged is the verdict expected for one content type and answer body.
struct AnswerCase {
    const char* contentType;
    const char* answer;
    ReportAnswer judged;
};

// A text type, an empty type or the XHTML type is read; image/png and application/octet-stream are
// Unreadable whatever they hold. Trailing whitespace and closing body or html tags do not count,
// but "1 </body>" and "<p>1</p>" are refused, as is "10". A 1 that stands only in the title is
// refused as well.
TEST(ReportAnswerTest, TheLastCharacterOfTheBodyDecides) {
    const AnswerCase cases[] = {
        {"text/html", "1", ReportAnswer::Accepted},
        {"", "1", ReportAnswer::Accepted},
        {"text/plain", "ok 1", ReportAnswer::Accepted},
        {"text/html; charset=utf-8", "<html><body>1</body></html>\n", ReportAnswer::Accepted},
        {"text/html",
         "<!DOCTYPE html><html><head><title>1</title></head><BODY class=x>saved 1</BODY>",
         ReportAnswer::Accepted},
        {"text/html", "<html><body>1", ReportAnswer::Accepted},
        {"text/html", "<html><head></head>1</html>", ReportAnswer::Accepted},
        {"application/xhtml+xml", "<html><body>1</body></html>", ReportAnswer::Accepted},
        {"text/html", "0", ReportAnswer::Refused},
        {"text/html", "", ReportAnswer::Refused},
        {"text/html", "10", ReportAnswer::Refused},
        {"text/html", "<html><body><p>1</p></body></html>", ReportAnswer::Refused},
        {"text/html", "<html><body>1 </body></html>", ReportAnswer::Refused},
        {"text/html", "<html><head><title>1</title></head><body></body></html>",
         ReportAnswer::Refused},
        {"image/png", "1", ReportAnswer::Unreadable},
        {"application/octet-stream", "<html><body>1</body></html>", ReportAnswer::Unreadable},
    };
    for (const AnswerCase& c : cases) {
        EXPECT_EQ(JudgeReportAnswer(c.contentType, c.answer), c.judged)
            << c.contentType << " / " << c.answer;
    }
}

}  // namespace
}  // namespace kv
