#include "app/website_reports.h"

#include "platform/maker_addresses.h"
#include "report/report_log.h"
#include "ui/dialogs/frm_report_site.h"

namespace kv {

WebsiteReports::WebsiteReports(Services services, WebsiteReporter::Limits limits, QObject* parent)
    : QObject(parent), services_(std::move(services)), limits_(limits) {}

WebsiteReports::~WebsiteReports() {
    // The reporter first: a report's end must not reach a half-destroyed owner.
    reporter_.reset();
    dialog_.reset();
}

void WebsiteReports::OpenReport(const QString& address) {
    if (services_.exiting && services_.exiting()) return;
    if (!dialog_) {
        dialog_ = std::make_unique<frmReportSite>(
            [this](const QString& site, const QString& email, const QString& description) {
                Send(site, email, description);
            });
    }
    dialog_->ShowMe(address);
}

void WebsiteReports::Send(const QString& address, const QString& email,
                          const QString& description) {
    if (!reporter_) {
        reporter_ = std::make_unique<WebsiteReporter>(limits_);
        // Queued: the outcome may open a message box, whose event loop must not run inside
        // the network reply's own signal.
        connect(reporter_.get(), &WebsiteReporter::Finished, this, &WebsiteReports::ShowOutcome,
                Qt::QueuedConnection);
    }
    reporter_->Send(WebsiteReport{address, email, description});
}

void WebsiteReports::ShowOutcome(int report, ReportOutcome outcome) {
    if (services_.exiting && services_.exiting()) {
        qCInfo(lcReport) << "Website report" << report << "ended while the program exits";
        return;
    }
    switch (outcome) {
        case ReportOutcome::Accepted: {
            const QString text =
                QStringLiteral("An incompatible website has been successfully reported.");
            if (statusLine_ && statusLine_(text)) return;
            if (services_.notice) services_.notice(text);
            return;
        }
        case ReportOutcome::Failed:
            if (services_.warn) {
                services_.warn(
                    QString::fromLatin1(kProductName) + QStringLiteral(" - Err"),
                    QStringLiteral(
                        "An error has occured while reporting an incompatible website."));
            }
            return;
        case ReportOutcome::Unread:
            // Nothing is known about the report, so nothing is said; the reporter logged why.
            return;
    }
}

}  // namespace kv
