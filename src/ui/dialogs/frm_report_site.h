#pragma once

#include <QDialog>
#include <QString>

#include <functional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace kv {

// "Report an incompatible website": shows the address of the page the capture browser could
// not capture and takes an optional e-mail address and description. "&Report" hands the
// three on and closes at once; the sending happens elsewhere, in the background. Closing only
// hides the dialog, so one dialog serves the whole run.
class frmReportSite : public QDialog {
    Q_OBJECT
public:
    // Receives the remembered address and the two fields as typed (untrimmed).
    using ReportAction = std::function<void(const QString& address, const QString& email,
                                            const QString& description)>;

    explicit frmReportSite(ReportAction report, QWidget* parent = nullptr);

    // Remembers the address, shows it, empties both fields and shows the dialog, modeless.
    void ShowMe(const QString& address);
    // Empty while the dialog is closed.
    QString ReportedAddress() const { return address_; }

    void done(int result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Report();

    ReportAction report_;
    QString address_;
    QLabel* lblAddress_;
    QLineEdit* txtEmail_;
    QPlainTextEdit* txtText_;
};

}  // namespace kv
