// The tray program's website reports: from the dialog to where the outcome is told.
#include "app/website_reports.h"

#include "support/http_server.h"
#include "support/report_target.h"
#include "ui/dialogs/frm_report_site.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace kv {
namespace {

using kvtest::LocalHttpServer;
using kvtest::PointReportsAt;

// Reports travel over a real local HTTP connection, so each wait allows up to 20 s.
constexpr int kWaitMs = 20000;
// The exact text of a success, whether it goes to the status line or to the tray.
const QString kSuccess = QStringLiteral("An incompatible website has been successfully reported.");

class WebsiteReportsTest : public testing::Test {
protected:
    // server_ is declared first and so already exists here. The report address is pointed at a
    // path on it, so every request goes to the local server.
    WebsiteReportsTest() : reports_(Services(), WebsiteReporter::Limits{2000, 64 * 1024}) {
        PointReportsAt(server_.BaseUrl().toString() + QStringLiteral("/korvalen/report-site"));
    }

    // Services that record instead of showing. exiting reads exiting_, and warnings and notices go
    // into told_ with a "box: " or "tray: " prefix, so one list shows both where each outcome went
    // and its text.
    WebsiteReports::Services Services() {
        WebsiteReports::Services services;
        services.exiting = [this] { return exiting_; };
        services.warn = [this](const QString& title, const QString& text) {
            told_ << QStringLiteral("box: ") + title + QStringLiteral(" / ") + text;
        };
        services.notice = [this](const QString& text) { told_ << QStringLiteral("tray: ") + text; };
        return services;
    }

    // Reports the address through the dialog, as the user does.
    void ReportThroughDialog(const QString& address, const QString& email = {}) {
        // OpenReport shows the dialog for the address. The email field is then set and the report
        // button clicked, both found by object name.
        reports_.OpenReport(address);
        frmReportSite* dialog = reports_.Dialog();
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(dialog->isVisible());
        dialog->findChild<QLineEdit*>(QStringLiteral("txtEmail"))->setText(email);
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("cmdReport")),
                          Qt::LeftButton);
    }
    // Waits until n reports have ended and their outcomes were handed out.
    bool WaitForEnds(int n) {
        return QTest::qWaitFor(
            [&] {
                // A report has ended once the server has seen at least n requests and the reporter
                // has none running. Before the first report there may be no reporter, and that
                // counts as not ended.
                return server_.Requests().size() >= n && reports_.Reporter() &&
                       reports_.Reporter()->RunningCount() == 0;
            },
            kWaitMs);
    }
    // Delivers outcomes queued on the event loop, so a test that expects silence checks only after
    // they would have arrived.
    void FlushOutcomes() { QCoreApplication::processEvents(); }

    LocalHttpServer server_;
    bool exiting_ = false;
    QStringList told_;
    // Declared after told_ and exiting_, which its services use, so it is built after them and
    // destroyed before them.
    WebsiteReports reports_;
};

// One row of the routing table: whether a status line callback is set, whether it reports itself
// open, and what told_ must then hold.
struct RouteCase {
    const char* what;
    bool hasStatusLine;
    bool statusLineOpen;
    QStringList told;
};

TEST_F(WebsiteReportsTest, SuccessGoesToTheStatusLineOrElseToTheTray) {
    server_.SetResponseBody("<html><body>1</body></html>");
    const RouteCase cases[] = {
        {"capture browser open", true, true, {}},
        {"capture browser closed", true, false, {QStringLiteral("tray: ") + kSuccess}},
        {"no capture browser ever", false, false, {QStringLiteral("tray: ") + kSuccess}},
    };
    // Counts the reports sent across all rows, since the server keeps every request.
    int sent = 0;
    for (const RouteCase& c : cases) {
        SCOPED_TRACE(c.what);
        told_.clear();
        QStringList statusLine;
        if (c.hasStatusLine) {
            // The callback returns whether it took the text. When it returns false, or when none
            // is set, the success goes to the tray instead.
            reports_.SetStatusLine([&statusLine, &c](const QString& text) {
                if (c.statusLineOpen) statusLine << text;
                return c.statusLineOpen;
            });
        } else {
            // An empty function clears any status line left by the row before.
            reports_.SetStatusLine({});
        }
        ReportThroughDialog(QStringLiteral("http://site.example/"));
        ASSERT_TRUE(WaitForEnds(++sent));
        EXPECT_TRUE(QTest::qWaitFor([&] { return !statusLine.isEmpty() || !told_.isEmpty(); }));
        EXPECT_EQ(told_, c.told);
        EXPECT_EQ(statusLine, c.statusLineOpen ? QStringList{kSuccess} : QStringList{});
    }
    EXPECT_FALSE(reports_.Dialog()->isVisible()) << "the dialog closed at once";
}

TEST_F(WebsiteReportsTest, AFailureShowsTheWarningBox) {
    const QString box = QStringLiteral(
        "box: Korvalen - Err / An error has occured while reporting an incompatible website.");
    bool statusLineUsed = false;
    // Marks any use of the status line; a failure must never reach it.
    reports_.SetStatusLine([&](const QString&) { return statusLineUsed = true; });

    // A body of 0 is treated as refused and gives the warning box.
    server_.SetResponseBody("<html><body>0</body></html>");
    ReportThroughDialog(QStringLiteral("http://site.example/"));
    ASSERT_TRUE(WaitForEnds(1));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !told_.isEmpty(); }));
    EXPECT_EQ(told_, QStringList{box}) << "refused";

    // A port where nothing listens.
    told_.clear();
    // Here the connection itself fails, and the outcome is the same box.
    PointReportsAt(kvtest::ClosedPortReportAddress());
    ReportThroughDialog(QStringLiteral("http://site.example/"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !told_.isEmpty(); }, kWaitMs));
    EXPECT_EQ(told_, QStringList{box}) << "closed port";
    EXPECT_FALSE(statusLineUsed);
}

TEST_F(WebsiteReportsTest, AnUnreadableAnswerTellsNothing) {
    // The server answers 1 but as an image, and that answer is neither warned about nor noticed.
    server_.SetResponseContentType("image/png");
    server_.SetResponseBody("1");
    ReportThroughDialog(QStringLiteral("http://site.example/"));
    ASSERT_TRUE(WaitForEnds(1));
    FlushOutcomes();
    EXPECT_TRUE(told_.isEmpty()) << told_.join('\n').toStdString();
}

TEST_F(WebsiteReportsTest, TwoReportsInARowBothEnd) {
    server_.SetResponseBody("1");
    ReportThroughDialog(QStringLiteral("http://one.example/"), QStringLiteral("a@x.example"));
    ReportThroughDialog(QStringLiteral("http://two.example/"), QStringLiteral("b@x.example"));
    ASSERT_TRUE(WaitForEnds(2));
    EXPECT_TRUE(QTest::qWaitFor([&] { return told_.size() == 2; }));
    EXPECT_EQ(told_, (QStringList{QStringLiteral("tray: ") + kSuccess,
                                  QStringLiteral("tray: ") + kSuccess}));
    QList<QByteArray> bodies;
    for (const LocalHttpServer::Request& request : server_.Requests()) bodies << request.body;
    // The two requests may reach the server in either order, so the bodies are sorted before they
    // are compared.
    std::sort(bodies.begin(), bodies.end());
    EXPECT_EQ(bodies, (QList<QByteArray>{
                          "address=%68%74%74%70%3A%2F%2F%6F%6E%65%2E%65%78%61%6D%70%6C%65%2F"
                          "&email=%61%40%78%2E%65%78%61%6D%70%6C%65&text=",
                          "address=%68%74%74%70%3A%2F%2F%74%77%6F%2E%65%78%61%6D%70%6C%65%2F"
                          "&email=%62%40%78%2E%65%78%61%6D%70%6C%65&text=",
                      }));
}

TEST_F(WebsiteReportsTest, NothingIsToldWhileTheProgramExits) {
    server_.SetResponseBody("0");
    ReportThroughDialog(QStringLiteral("http://site.example/"));
    // Set after the report has started, so its outcome arrives while the program exits and is
    // dropped.
    exiting_ = true;
    ASSERT_TRUE(WaitForEnds(1));
    FlushOutcomes();
    EXPECT_TRUE(told_.isEmpty()) << told_.join('\n').toStdString();
    // While exiting, opening a report shows no dialog.
    reports_.OpenReport(QStringLiteral("http://late.example/"));
    EXPECT_FALSE(reports_.Dialog()->isVisible());
}

// The server never answers, so the report is still running when reports is destroyed at the
// closing brace. Its services set no exiting callback.
TEST(WebsiteReportsExitTest, ReportsUnderWayAreDroppedSilently) {
    LocalHttpServer silent;
    silent.SetAnswering(false);
    PointReportsAt(silent.BaseUrl().toString() + QStringLiteral("/r"));
    QStringList told;
    {
        WebsiteReports::Services services;
        services.warn = [&](const QString&, const QString& text) { told << text; };
        services.notice = [&](const QString& text) { told << text; };
        WebsiteReports reports(std::move(services));
        reports.OpenReport(QStringLiteral("http://site.example/"));
        QTest::mouseClick(reports.Dialog()->findChild<QPushButton*>(QStringLiteral("cmdReport")),
                          Qt::LeftButton);
        ASSERT_TRUE(silent.WaitForRequests(1, kWaitMs));
        ASSERT_EQ(reports.Reporter()->RunningCount(), 1);
    }
    // Runs queued events and deferred deletions, so any outcome posted during destruction would
    // have reached told by now.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(told.isEmpty()) << told.join('\n').toStdString();
}

}  // namespace
}  // namespace kv
