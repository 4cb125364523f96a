// Website reports against a real HTTP server on 127.0.0.1.
#include "report/website_reporter.h"

#include "support/http_server.h"
#include "support/report_target.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace kv {
namespace {

using kvtest::ClosedPortReportAddress;
using kvtest::LocalHttpServer;
using kvtest::PointReportsAt;

// Generous bound on each wait for Finished, so a report that never ends fails the test instead of
// hanging it.
constexpr int kWaitMs = 20000;

// Builds the report address from the local server's base URL and a fixed path, which the POST test
// then checks as the request target.
void PointReportsAt(const LocalHttpServer& server) {
    PointReportsAt(server.BaseUrl().toString() + QStringLiteral("/korvalen/report-site"));
}

// Sends one report and waits for its end.
ReportOutcome SendAndWait(WebsiteReporter& reporter, const WebsiteReport& report = {}) {
    // The spy is created before Send, so a Finished emitted while the event loop runs cannot be
    // missed.
    QSignalSpy finished(&reporter, &WebsiteReporter::Finished);
    const int number = reporter.Send(report);
    EXPECT_TRUE(finished.wait(kWaitMs)) << "the report never ended";
    // The wait has already failed its expectation here; Unread is returned only so the caller has
    // a value to compare.
    if (finished.isEmpty()) return ReportOutcome::Unread;
    EXPECT_EQ(finished.size(), 1);
    // Finished carries the number that Send returned as its first argument and the outcome as its
    // second.
    EXPECT_EQ(finished.first().at(0).toInt(), number);
    // Once its report has ended, the reporter must hold no running report.
    EXPECT_EQ(reporter.RunningCount(), 0);
    return finished.first().at(1).value<ReportOutcome>();
}

TEST(WebsiteReporterTest, PostsTheBodyAsAFormToTheReportAddress) {
    LocalHttpServer server;
    ASSERT_TRUE(server.IsListening());
    server.SetResponseBody("1");
    PointReportsAt(server);
    WebsiteReporter reporter;

    // Only the outer blanks of email and text are dropped, and the text's LF becomes CR LF, as the
    // expected body below shows.
    EXPECT_EQ(SendAndWait(reporter,
                          {QStringLiteral("http://s.example/?q=1"),
                           QStringLiteral(" me@x.example "), QStringLiteral("no form\nfound ")}),
              ReportOutcome::Accepted);

    ASSERT_EQ(server.Requests().size(), 1);
    const LocalHttpServer::Request request = server.Requests().first();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.target, "/korvalen/report-site");
    EXPECT_EQ(request.Header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(request.body,
              "address=%68%74%74%70%3A%2F%2F%73%2E%65%78%61%6D%70%6C%65%2F%3F%71%3D%31"
              "&email=%6D%65%40%78%2E%65%78%61%6D%70%6C%65"
              "&text=%6E%6F%20%66%6F%72%6D%0D%0A%66%6F%75%6E%64");
}

struct AnswerCase {
    const char* what;
    QByteArray status;
    QByteArray contentType;
    QByteArray body;
    ReportOutcome outcome;
};

TEST(WebsiteReporterTest, TheAnswerDecidesTheOutcome) {
    // 70 KiB of filler before a final 1. It ends the way an accepted page does, so only its length
    // can make the outcome Unread.
    const QByteArray longPage = "<html><body>" + QByteArray(70 * 1024, 'x') + "1</body></html>";
    // A status other than 200 gives Failed even when the page ends in 1. A type that is not a
    // page, or a body too long to read, gives Unread instead.
    const AnswerCase cases[] = {
        {"a page ending in 1", "200 OK", "text/html", "<html><body>thanks 1</body></html>",
         ReportOutcome::Accepted},
        {"a page ending in anything else", "200 OK", "text/html", "<html><body>0</body></html>",
         ReportOutcome::Failed},
        {"an empty answer", "200 OK", "text/html", "", ReportOutcome::Failed},
        {"an HTTP error, whatever its page says", "500 Internal Server Error", "text/html", "1",
         ReportOutcome::Failed},
        {"a missing page", "404 Not Found", "text/html", "1", ReportOutcome::Failed},
        {"an answer that is no page", "200 OK", "image/png", "1", ReportOutcome::Unread},
        {"an answer too long to read", "200 OK", "text/html", longPage, ReportOutcome::Unread},
    };
    for (const AnswerCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh server and reporter for each case keep the request counts separate.
        LocalHttpServer server;
        server.SetResponseStatus(c.status);
        server.SetResponseContentType(c.contentType);
        server.SetResponseBody(c.body);
        PointReportsAt(server);
        WebsiteReporter reporter;
        EXPECT_EQ(SendAndWait(reporter), c.outcome);
        // Exactly one request arrives even when the outcome is Failed, so the reporter does not
        // try again.
        EXPECT_EQ(server.Requests().size(), 1);
    }
}

TEST(WebsiteReporterTest, NoAnswerIsAFailure) {
    // Nothing listens at this address: the connection is refused, and that counts as Failed, not
    // Unread.
    PointReportsAt(ClosedPortReportAddress());
    WebsiteReporter reporter;
    EXPECT_EQ(SendAndWait(reporter), ReportOutcome::Failed) << "a closed port";

    // A server that takes the report and never answers is given up on.
    LocalHttpServer silent;
    silent.SetAnswering(false);
    PointReportsAt(silent);
    // Limits holds 300 and 64 KiB here. With the 300, the reporter gives up on the silent server
    // well within kWaitMs.
    WebsiteReporter impatient(WebsiteReporter::Limits{300, 64 * 1024});
    EXPECT_EQ(SendAndWait(impatient), ReportOutcome::Failed) << "no answer in time";
    // The report did reach the server; only the answer was missing.
    EXPECT_EQ(silent.Requests().size(), 1);
}

TEST(WebsiteReporterTest, ReportsInARowEachEndOnTheirOwn) {
    LocalHttpServer slow;
    slow.SetAnswering(false);
    LocalHttpServer quick;
    quick.SetResponseBody("1");
    // With the 2000 limit, the slow server's report ends Failed long before kWaitMs.
    WebsiteReporter reporter(WebsiteReporter::Limits{2000, 64 * 1024});
    QSignalSpy finished(&reporter, &WebsiteReporter::Finished);

    // The report address is read at each sending.
    PointReportsAt(slow);
    const int first = reporter.Send({QStringLiteral("http://one.example/"), {}, {}});
    PointReportsAt(quick);
    const int second = reporter.Send({QStringLiteral("http://two.example/"), {}, {}});
    // Send hands out a distinct number for each report, which is how Finished tells them apart.
    EXPECT_NE(first, second);
    EXPECT_EQ(reporter.RunningCount(), 2);

    // The second ends first, while the first still waits for its answer.
    ASSERT_TRUE(finished.wait(kWaitMs));
    ASSERT_EQ(finished.size(), 1);
    // Finished comes in the order the answers arrive, not the order the reports were sent.
    EXPECT_EQ(finished.at(0).at(0).toInt(), second);
    EXPECT_EQ(finished.at(0).at(1).value<ReportOutcome>(), ReportOutcome::Accepted);
    EXPECT_EQ(reporter.RunningCount(), 1);

    ASSERT_TRUE(finished.wait(kWaitMs));
    ASSERT_EQ(finished.size(), 2);
    EXPECT_EQ(finished.at(1).at(0).toInt(), first);
    // The first report ends only once its limit runs out on the silent server.
    EXPECT_EQ(finished.at(1).at(1).value<ReportOutcome>(), ReportOutcome::Failed);
    EXPECT_EQ(reporter.RunningCount(), 0);
    EXPECT_EQ(slow.Requests().size(), 1);
    EXPECT_EQ(quick.Requests().size(), 1);
}

TEST(WebsiteReporterTest, DroppedReportsEndWithoutAnOutcome) {
    LocalHttpServer silent;
    silent.SetAnswering(false);
    PointReportsAt(silent);
    WebsiteReporter reporter;
    QSignalSpy finished(&reporter, &WebsiteReporter::Finished);
    reporter.Send({});
    reporter.Send({});
    // Both requests must be under way before the drop, so DropAll cuts off running reports and not
    // ones still being set up.
    ASSERT_TRUE(silent.WaitForRequests(2, kWaitMs));

    reporter.DropAll();
    EXPECT_EQ(reporter.RunningCount(), 0);
    // Whatever the dropped replies still had queued has run by now.
    QCoreApplication::processEvents();
    // Flushing the deferred deletes destroys the dropped replies now, so any Finished they could
    // still emit would be caught by the check below.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(finished.isEmpty());
}

}  // namespace
}  // namespace kv
