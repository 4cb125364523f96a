#pragma once

#include "report/website_reporter.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace kv {

class frmReportSite;

// The tray program's side of website reports: the report dialog, the sending, and where each
// outcome is told. A report keeps running whatever happens to the capture browser that asked
// for it; only the program's exit drops it, without a message.
class WebsiteReports : public QObject {
    Q_OBJECT
public:
    struct Services {
        std::function<bool()> exiting;
        // A warning box with the given title and text.
        std::function<void(const QString& title, const QString& text)> warn;
        // Tells the user something where they will see it without the capture browser.
        std::function<void(const QString& text)> notice;
    };
    // Shows a line in the capture browser's status bar; false when that browser is not open.
    using StatusLine = std::function<bool(const QString& text)>;

    explicit WebsiteReports(Services services, WebsiteReporter::Limits limits = {},
                            QObject* parent = nullptr);
    // Drops the reports still running and unloads the dialog.
    ~WebsiteReports() override;

    // Opens the report dialog for the address; made on first use, then kept.
    void OpenReport(const QString& address);
    void SetStatusLine(StatusLine statusLine) { statusLine_ = std::move(statusLine); }

    // Null until the first OpenReport.
    frmReportSite* Dialog() const { return dialog_.get(); }
    // Null until the first report is sent.
    WebsiteReporter* Reporter() const { return reporter_.get(); }

private:
    void Send(const QString& address, const QString& email, const QString& description);
    void ShowOutcome(int report, ReportOutcome outcome);

    Services services_;
    WebsiteReporter::Limits limits_;
    StatusLine statusLine_;
    std::unique_ptr<WebsiteReporter> reporter_;
    std::unique_ptr<frmReportSite> dialog_;
};

}  // namespace kv
