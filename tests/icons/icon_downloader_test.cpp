#include "icons/icon_downloader.h"

#include "icon_web_server.h"
#include "support/qt_printers.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace kv {
namespace {

using kvtest::IconWebServer;
using namespace std::chrono_literals;

// An upper bound for each wait only: a passing case goes on as soon as its signal arrives.
constexpr int kWaitMs = 60'000;
constexpr qint64 kMiB = 1024 * 1024;

// What one Fetch saw: which signal came and the arguments it carried; bytes stays empty unless the
// download completed.
struct Outcome {
    bool complete = false;
    bool failed = false;
    QByteArray bytes;
    QUrl address;
};

class IconDownloaderTest : public ::testing::Test {
protected:
    // Downloads the address and waits for the answer.
    Outcome Fetch(IconDownloader& downloader, const QUrl& address) {
        // The spies exist before Download is called because an error can be emitted before
        // Download returns, as the scheme test shows.
        QSignalSpy completed(&downloader, &IconDownloader::DownloadComplete);
        QSignalSpy failed(&downloader, &IconDownloader::DownloadError);
        downloader.Download(address);
        // qWaitFor keeps the event loop running, which the download and the in-process server both
        // need to make progress.
        const bool answered =
            QTest::qWaitFor([&] { return !completed.isEmpty() || !failed.isEmpty(); }, kWaitMs);
        EXPECT_TRUE(answered) << "no answer for " << address.toString().toStdString();
        Outcome outcome;
        outcome.complete = !completed.isEmpty();
        outcome.failed = !failed.isEmpty();
        // Both spies filled would mean one download answered twice.
        EXPECT_FALSE(outcome.complete && outcome.failed) << "two answers for one download";
        if (outcome.complete) {
            // DownloadComplete carries the body at argument 0 and the requested address at
            // argument 1; DownloadError carries the address at argument 0.
            outcome.bytes = completed.first().at(0).toByteArray();
            outcome.address = completed.first().at(1).toUrl();
        } else if (outcome.failed) {
            outcome.address = failed.first().at(0).toUrl();
        }
        return outcome;
    }

    static QUrl Site(const QString& path) {
        return QUrl(QStringLiteral("http://www.example.test") + path);
    }

    // Serves a chain of `hops` redirects from /r0 to /r<hops>, which holds the icon.
    void ServeRedirectChain(int hops, const QByteArray& icon) {
        // With hops 5 this serves /r0→/r1, /r1→/r2 and so on up to /r4→/r5, and /r5 holds the
        // icon, so reaching the icon takes exactly five redirects.
        for (int i = 0; i < hops; ++i) {
            server_.ServeRedirect(Site(QStringLiteral("/r%1").arg(i)),
                                  Site(QStringLiteral("/r%1").arg(i + 1)));
        }
        server_.Serve(Site(QStringLiteral("/r%1").arg(hops)), icon);
    }

    IconWebServer server_;
    // Declared after server_ so the server is already listening and its port known when the scope
    // is built; members are destroyed in reverse order, so the proxy is withdrawn before the
    // server goes.
    kvtest::ProxyScope proxy_{server_};
};

TEST_F(IconDownloaderTest, DeliversTheWholeBodyUpToTheLimitAndAcrossFiveRedirects) {
    ASSERT_TRUE(server_.IsListening());
    const QByteArray icon("\x89PNG fake icon bytes", 20);
    const QByteArray exactlyTheLimit(kMiB, 'i');
    server_.Serve(Site("/favicon.ico"), icon);
    server_.Serve(Site("/limit.ico"), exactlyTheLimit);
    ServeRedirectChain(5, icon);

    IconDownloader downloader;
    // All cases share one downloader, so they also check that it can be reused after each answer.
    const struct {
        const char* name;
        QUrl address;
        QByteArray expected;
    } cases[] = {
        {"plain answer", Site("/favicon.ico"), icon},
        {"a body of exactly 1 MiB", Site("/limit.ico"), exactlyTheLimit},
        {"five redirects in a row", Site("/r0"), icon},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome outcome = Fetch(downloader, c.address);
        // On failure the server's request log shows how far the download got.
        ASSERT_TRUE(outcome.complete) << server_.Requests().join(",").toStdString();
        EXPECT_EQ(outcome.bytes, c.expected);
        // After the redirect chain the address reported is still /r0, not /r5.
        EXPECT_EQ(outcome.address, c.address) << "reports the address it was asked for";
        EXPECT_FALSE(downloader.IsBusy());
    }
    // Shows the redirect chain really was followed to its last hop.
    EXPECT_TRUE(server_.Requests().contains("GET http://www.example.test/r5"))
        << server_.Requests().join(",").toStdString();
}

TEST_F(IconDownloaderTest, RefusesAnswersBeyondItsBounds) {
    // 64 KiB, repeated without end by the Endless reply and announced as 128 KiB but sent once by
    // the Stalled one.
    const QByteArray chunk(64 * 1024, 'x');
    server_.Serve(Site("/big.ico"), QByteArray(5 * kMiB, 'b'));
    server_.Serve(Site("/one-byte-over.ico"), QByteArray(kMiB + 1, 'o'));
    server_.Serve(Site("/endless.ico"), {200, {}, chunk, IconWebServer::BodyKind::Endless});
    server_.Serve(Site("/slow.ico"), {200, {}, chunk, IconWebServer::BodyKind::Stalled});
    // An empty body counts as a failure, not as an empty icon.
    server_.Serve(Site("/empty.ico"), QByteArray());
    // Six hops: one more than the redirect bound given to this downloader.
    ServeRedirectChain(6, "icon");
    server_.ServeRedirect(Site("/to-ftp"), QUrl("ftp://www.example.test/favicon.ico"));
    server_.ServeRedirect(Site("/to-file"), QUrl("file:///etc/passwd"));

    // A short deadline, so that the stalled answer runs out of time quickly.
    IconDownloader downloader(IconDownloader::Limits{kMiB, 1500ms, 5});
    const struct {
        const char* name;
        QString path;
    } cases[] = {
        {"a 5 MB body", "/big.ico"},
        {"one byte more than 1 MiB", "/one-byte-over.ico"},
        {"a body without end", "/endless.ico"},
        {"a body that stops coming (time-out)", "/slow.ico"},
        {"an empty body", "/empty.ico"},
        {"a missing icon", "/missing.ico"},
        {"six redirects in a row", "/r0"},
        {"a redirect to ftp", "/to-ftp"},
        {"a redirect to a local file", "/to-file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome outcome = Fetch(downloader, Site(c.path));
        EXPECT_TRUE(outcome.failed);
        // The error names the address that was asked for, even when redirects led elsewhere.
        EXPECT_EQ(outcome.address, Site(c.path));
        EXPECT_FALSE(downloader.IsBusy());
    }
    EXPECT_FALSE(server_.Requests().contains("GET http://www.example.test/r6"))
        << "the sixth redirect is not followed";
}

TEST_F(IconDownloaderTest, AddressesOtherThanHttpAndHttpsFailAtOnceWithoutARequest) {
    IconDownloader downloader;
    QSignalSpy failed(&downloader, &IconDownloader::DownloadError);
    const char* addresses[] = {
        "ftp://www.example.test/favicon.ico",
        "file:///etc/passwd",
        "data:image/png;base64,iVBORw0KGgo=",
        "javascript:alert(1)",
        "favicon.ico",  // relative: there is nothing to read it against
        "",
    };
    for (const char* address : addresses) {
        SCOPED_TRACE(address);
        failed.clear();
        downloader.Download(QUrl(QString::fromLatin1(address)));
        // The error is emitted synchronously, inside Download.
        ASSERT_EQ(failed.size(), 1) << "fails before Download returns";
        EXPECT_EQ(failed.first().at(0).toUrl(), QUrl(QString::fromLatin1(address)));
        EXPECT_FALSE(downloader.IsBusy());
    }
    // None of these addresses produced even a CONNECT at the proxy.
    EXPECT_TRUE(server_.Requests().isEmpty());
}

TEST_F(IconDownloaderTest, ANewDownloadOrCancelEndsTheOneUnderWayWithoutAnAnswer) {
    const QByteArray chunk(1024, 's');
    server_.Serve(Site("/slow.ico"), {200, {}, chunk, IconWebServer::BodyKind::Stalled});
    server_.Serve(Site("/favicon.ico"), "icon");

    IconDownloader downloader;
    QSignalSpy completed(&downloader, &IconDownloader::DownloadComplete);
    QSignalSpy failed(&downloader, &IconDownloader::DownloadError);
    downloader.Download(Site("/slow.ico"));
    // Waits until the server has seen the first request, so the second Download replaces one that
    // is really in flight.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !server_.Requests().isEmpty(); }, kWaitMs));
    downloader.Download(Site("/favicon.ico"));
    // Only the favicon completes; the replaced slow download never answers.
    ASSERT_TRUE(completed.wait(kWaitMs));
    EXPECT_EQ(completed.first().at(1).toUrl(), Site("/favicon.ico"));

    downloader.Download(Site("/slow.ico"));
    // The log then holds slow, favicon and slow again, so the third download is in flight before
    // Cancel.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server_.Requests().size() == 3; }, kWaitMs));
    EXPECT_TRUE(downloader.IsBusy());
    downloader.Cancel();
    EXPECT_FALSE(downloader.IsBusy());
    downloader.Cancel();  // nothing under way: nothing happens
    // One completion and no error: replaced and cancelled downloads end silently.
    EXPECT_EQ(completed.size(), 1);
    EXPECT_TRUE(failed.isEmpty());
}

}  // namespace
}  // namespace kv
