#include "platform/browser_launcher.h"
#include "search/search_dispatch.h"
#include "support/fake_browser.h"
#include "support/http_server.h"
#include "support/temp_home.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

namespace kv {
namespace {

const char kChromium[] = "/usr/bin/chromium";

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
    if (!QFileInfo::exists(kChromium)) GTEST_SKIP() << kChromium << " is not installed";

    kvtest::LocalHttpServer server;
    ASSERT_TRUE(server.IsListening());
    server.SetResponseBody("<html><body><p id=\"answer\">kv-search-received</p></body></html>");
    kvtest::FakeBrowser browser;
    XdgBrowserLauncher launcher;
    SearchDispatcher dispatcher(launcher, 120000);

    const QString action = server.BaseUrl().toString() + "/search?src=kv";
    const QString page =
        "<!DOCTYPE html><html><head><meta charset=\"shift_jis\">"
        "<title>Search</title></head>"
        "<body onload=\"document.forms[0].submit()\">"
        "<form method=\"post\" action=\"" +
        action + "\"><input type=\"hidden\" name=\"q\" value=\"" +
        QString::fromLatin1(kQueryPlaceholder) +
        "\"><input type=\"hidden\" name=\"lang\" value=\"en\"></form>"
        "</body></html>";
    const QString keywords = QString::fromUtf8("a\"b & c+d é 日本 <x> 'y' 100%");
    QString error;
    ASSERT_TRUE(dispatcher.DispatchSearch(page, keywords, true, &error)) << error.toStdString();
    ASSERT_TRUE(browser.WaitForCount(1, 10000));
    const QString copiedPage = browser.CopiedPageFile(0);
    ASSERT_FALSE(copiedPage.isEmpty());

    const QString profile = kvtest::TempHome::Current().Root() + "/chromium-profile";
    QProcess chromium;
    chromium.setProgram(kChromium);
    chromium.setArguments(
        {"--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
         "--disable-background-networking", "--disable-component-update", "--disable-sync",
         "--user-data-dir=" + profile, "--virtual-time-budget=15000", "--dump-dom", copiedPage});
    chromium.start();
    ASSERT_TRUE(chromium.waitForStarted(10000));
    // The server answers on this thread, so wait by pumping events, never by blocking.
    const QDeadlineTimer deadline(90000);
    while (chromium.state() != QProcess::NotRunning && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    if (chromium.state() != QProcess::NotRunning) {
        chromium.kill();
        chromium.waitForFinished(5000);
        FAIL() << "chromium did not finish in time";
    }
    const QByteArray dom = chromium.readAllStandardOutput();

    const QList<kvtest::LocalHttpServer::Request> requests = server.Requests();
    const auto post = std::find_if(requests.begin(), requests.end(),
                                   [](const auto& request) { return request.method == "POST"; });
    ASSERT_NE(post, requests.end())
        << "no POST arrived; browser said: " << chromium.readAllStandardError().toStdString();
    EXPECT_EQ(post->target, "/search?src=kv");
    EXPECT_EQ(post->Header("Content-Type"), "application/x-www-form-urlencoded");
    const QHash<QString, QString> form = DecodeForm(post->body);
    EXPECT_EQ(form.value("q").toStdString(), keywords.toStdString()) << post->body.toStdString();
    EXPECT_EQ(form.value("lang"), "en");
    EXPECT_TRUE(dom.contains("kv-search-received"))
        << dom.toStdString() << "\nbrowser said: " << chromium.readAllStandardError().toStdString();
}

}  // namespace
}  // namespace kv
