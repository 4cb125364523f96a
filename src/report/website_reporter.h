#pragma once

#include "report/report_body.h"

#include <QByteArray>
#include <QHash>
#include <QNetworkAccessManager>
#include <QObject>

class QNetworkReply;
class QTimer;

namespace kv {

enum class ReportOutcome {
    Accepted,  // the maker's answer ends in "1"
    Failed,    // no answer (network error, time-out, HTTP error) or one that refuses the report
    Unread,    // an answer came but could not be read: nothing is known about the report
};

// Sends website reports to the maker in the background: each one an HTTP POST of
// ReportBody() to ReportAddress(), with its own time-out and a bounded read of the answer.
// Any number may run at once; each ends with exactly one Finished, unless it is dropped.
class WebsiteReporter : public QObject {
    Q_OBJECT
public:
    struct Limits {
        int timeoutMs = 15000;              // from sending to the end of the answer
        qint64 maxAnswerBytes = 64 * 1024;  // a longer answer is not read to its end
    };

    explicit WebsiteReporter(QObject* parent = nullptr);
    explicit WebsiteReporter(Limits limits, QObject* parent = nullptr);
    // Drops the reports still running, without an outcome.
    ~WebsiteReporter() override;

    // Starts sending; the number (from 1, never reused) comes back with Finished.
    int Send(const WebsiteReport& report);
    int RunningCount() const { return static_cast<int>(running_.size()); }
    // Ends every running report at once and without an outcome: the program is leaving.
    void DropAll();

signals:
    void Finished(int report, kv::ReportOutcome outcome);

private:
    struct Running {
        int number = 0;
        QByteArray answer;
        QTimer* deadline = nullptr;  // owned by the reply
        bool timedOut = false;
        bool tooLong = false;
    };

    void ReadAnswer(QNetworkReply* reply);
    void TimeOut(QNetworkReply* reply);
    void End(QNetworkReply* reply);
    ReportOutcome Judge(QNetworkReply* reply, const Running& report) const;

    Limits limits_;
    QNetworkAccessManager network_;
    QHash<QNetworkReply*, Running> running_;
    int lastNumber_ = 0;
};

}  // namespace kv
