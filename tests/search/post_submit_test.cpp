/*
 * Checks the POST path end to end with a real Chromium, driven through ChromeDriver against a
 * local HTTP server. The dispatcher writes a search page from a template whose form submits on
 * load, and the fake browser records that page and copies it. Chromium then opens the copy, and
 * the form it sends reaches the server. The test decodes the body of that POST and requires field
 * q to equal the typed keywords exactly. It is skipped when Chromium is not installed.
 */
#include "platform/browser_launcher.h"
#include "search/search_dispatch.h"
#include "support/chrome_driver.h"
#include "support/fake_browser.h"
#include "support/http_server.h"
#include "support/temp_home.h"

#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

namespace kv {
namespace {

// + is turned into a blank before percent-decoding, so a literal + sent as %2B survives as +.
// Values are read as UTF-8, and a name given twice keeps its last value.
QHash<QString, QString> DecodeForm(const QByteArray& body) {
    QHash<QString, QString> fields;
    for (const QByteArray& pair : body.split('&')) {
        const qsizetype equals = pair.indexOf('=');
        auto decode = [](QByteArray part) {
            return QString::fromUtf8(QByteArray::fromPercentEncoding(part.replace('+', ' ')));
        };
        fields.insert(decode(pair.left(equals)), decode(pair.mid(equals + 1)));
    }
    return fields;
}

// A page of a POST engine, submitted by a real browser: the server must get the keywords
// exactly as they were typed, even though the page claims a legacy character set.
TEST(PostSubmitTest, RealBrowserSendsTheKeywordsAsTyped) {
    if (!kvtest::ChromeDriver::IsInstalled()) GTEST_SKIP() << "chromium is not installed";

    kvtest::LocalHttpServer server;
    ASSERT_TRUE(server.IsListening());
    server.SetResponseBody("<html><body><p id=\"answer\">kv-search-received</p></body></html>");
    kvtest::FakeBrowser browser;
    XdgBrowserLauncher launcher;
    // The second argument is how long the dispatcher keeps a written page. Two minutes leaves
    // Chromium ample time.
    SearchDispatcher dispatcher(launcher, 120000);

    const QString action = server.BaseUrl().toString() + "/search?src=kv";
    // The page declares shift_jis, and the placeholder sits in the value of a hidden field q.
    const QString page =
        "<!DOCTYPE html><html><head><meta charset=\"shift_jis\">"
        "<title>Search</title></head>"
        "<body onload=\"document.forms[0].submit()\">"
        "<form method=\"post\" action=\"" +
        action + "\"><input type=\"hidden\" name=\"q\" value=\"" +
        QString::fromLatin1(kQueryPlaceholder) +
        "\"><input type=\"hidden\" name=\"lang\" value=\"en\"></form>"
        "</body></html>";
    // The keywords hold quotes, &, +, %, markup and non-ASCII text, so any escaping or charset
    // slip changes what the server receives.
    const QString keywords = QString::fromUtf8("a\"b & c+d é 日本 <x> 'y' 100%");
    QString error;
    ASSERT_TRUE(dispatcher.DispatchSearch(page, keywords, true, &error)) << error.toStdString();
    ASSERT_TRUE(browser.WaitForCount(1, 10000));
    // The copy is opened instead of the original because the dispatcher deletes its page after its
    // delay.
    const QString copiedPage = browser.CopiedPageFile(0);
    ASSERT_FALSE(copiedPage.isEmpty());

    // The browser is driven and waited on by state: a page dump taken at a fixed moment can
    // fall between the submitted page and its answer.
    kvtest::ChromeDriver chromium(kvtest::TempHome::Current().Root() + "/chromium-profile",
                                  server.BaseUrl().port(),
                                  kvtest::ChromeDriver::PageLoad::DontWait);
    ASSERT_TRUE(chromium.IsReady()) << chromium.LastError().toStdString();
    const QString pageAddress = QUrl::fromLocalFile(copiedPage).toString();
    chromium.Open(pageAddress);
    QString answer;
    // Polls the page text for up to 60 s until the server's answer page is showing.
    const bool answered = QTest::qWaitFor(
        [&] {
            answer = chromium.Text("return document.body ? document.body.innerText : '';");
            return answer.contains("kv-search-received");
        },
        60000);

    const QList<kvtest::LocalHttpServer::Request> requests = server.Requests();
    // Only the form's POST to /search counts; any other request Chromium makes is skipped.
    const auto post = std::find_if(requests.begin(), requests.end(), [](const auto& request) {
        return request.method == "POST" && request.target.startsWith("/search");
    });
    ASSERT_NE(post, requests.end()) << "no POST arrived; " << chromium.LastError().toStdString();
    EXPECT_EQ(post->target, "/search?src=kv");
    EXPECT_EQ(post->Header("Content-Type"), "application/x-www-form-urlencoded");
    const QHash<QString, QString> form = DecodeForm(post->body);
    // The dispatch test shows the page is written as UTF-8 with a byte order mark, which browsers
    // follow over a meta charset. So the form goes out as UTF-8 and decodes back to the typed
    // keywords.
    EXPECT_EQ(form.value("q").toStdString(), keywords.toStdString()) << post->body.toStdString();
    EXPECT_EQ(form.value("lang"), "en");
    // Checked last so the form checks above report first when the answer page never shows.
    EXPECT_TRUE(answered) << "the browser shows: " << answer.toStdString() << " at "
                          << chromium.Address().toStdString();
}

}  // namespace
}  // namespace kv
