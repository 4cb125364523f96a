/*
 * Posts website reports to ReportAddress and reports by number how each ended. Send posts the form
 * body, starts a single-shot deadline owned by the reply and records the reply in running_.
 * readyRead feeds ReadAnswer, which collects the answer up to maxAnswerBytes, and finished runs
 * End, which removes the entry, schedules the reply's deletion and emits Finished with Judge's
 * verdict. A timeout or an over-long answer aborts the reply, which then finishes through End with
 * a flag saying why. Only replies still in running_ count, so signals for a removed one do
 * nothing.
 */
#include "report/website_reporter.h"

#include "platform/maker_addresses.h"
#include "report/report_answer.h"
#include "report/report_log.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

namespace kv {

WebsiteReporter::WebsiteReporter(QObject* parent) : WebsiteReporter(Limits{}, parent) {}

WebsiteReporter::WebsiteReporter(Limits limits, QObject* parent)
    : QObject(parent), limits_(limits) {}

WebsiteReporter::~WebsiteReporter() {
    DropAll();
}

int WebsiteReporter::Send(const WebsiteReport& report) {
    // The first report is number 1. The caller matches the number against the one Finished
    // carries.
    const int number = ++lastNumber_;
    const QUrl target(ReportAddress());
    QNetworkRequest request(target);
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QByteArrayLiteral("application/x-www-form-urlencoded"));
    // A report is news each time: never answered from or kept in a cache.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);

    QNetworkReply* reply = network_.post(request, ReportBody(report));
    // Bounds what waits in the reply's own buffer; ReadAnswer drains it.
    reply->setReadBufferSize(limits_.maxAnswerBytes + 1);
    Running running;
    running.number = number;
    // Parented to the reply, so the timer is deleted with it and cannot fire afterwards.
    running.deadline = new QTimer(reply);
    running.deadline->setSingleShot(true);
    running_.insert(reply, running);

    connect(running.deadline, &QTimer::timeout, this, [this, reply] { TimeOut(reply); });
    connect(reply, &QNetworkReply::readyRead, this, [this, reply] { ReadAnswer(reply); });
    connect(reply, &QNetworkReply::finished, this, [this, reply] { End(reply); });
    running.deadline->start(limits_.timeoutMs);
    qCInfo(lcReport) << "Sending website report" << number << "to" << target.toDisplayString();
    return number;
}

void WebsiteReporter::DropAll() {
    const QList<QNetworkReply*> replies = running_.keys();
    running_.clear();
    for (QNetworkReply* reply : replies) {
        // Disconnected before the abort, so the finished signal it raises never reaches End and
        // nothing is emitted while the reporter is being destroyed.
        reply->disconnect(this);
        reply->abort();
        delete reply;
    }
    if (!replies.isEmpty()) {
        qCInfo(lcReport) << "Dropped" << replies.size() << "website reports still under way";
    }
}

void WebsiteReporter::ReadAnswer(QNetworkReply* reply) {
    const auto found = running_.find(reply);
    // An aborted reply is closed and has nothing more to give.
    if (found == running_.end() || found->tooLong || !reply->isOpen()) return;
    found->answer += reply->readAll();
    // With a limit of 1000, chunks of 600 and 500 make 1100, so the answer is dropped.
    if (found->answer.size() > limits_.maxAnswerBytes) {
        found->tooLong = true;
        found->answer.clear();
        // The abort raises finished; End's ReadAnswer call then returns at once because of
        // tooLong.
        reply->abort();
    }
}

void WebsiteReporter::TimeOut(QNetworkReply* reply) {
    const auto found = running_.find(reply);
    if (found == running_.end()) return;
    // Set before the abort, so Judge reports a timeout rather than the cancellation error the
    // abort leaves on the reply.
    found->timedOut = true;
    reply->abort();
}

void WebsiteReporter::End(QNetworkReply* reply) {
    // What is still buffered belongs to the answer too.
    ReadAnswer(reply);
    const auto found = running_.find(reply);
    if (found == running_.end()) return;
    // Copied, because the entry is erased next.
    const Running report = *found;
    running_.erase(found);
    reply->disconnect(this);
    // The reply is still in its own finished signal, and Judge reads it below.
    reply->deleteLater();

    const ReportOutcome outcome = Judge(reply, report);
    emit Finished(report.number, outcome);
}

ReportOutcome WebsiteReporter::Judge(QNetworkReply* reply, const Running& report) const {
    // Timeout and overlength come first because both aborted the reply, which then reports an
    // error of its own.
    if (report.timedOut) {
        qCWarning(lcReport) << "Website report" << report.number << "got no answer within"
                            << limits_.timeoutMs << "ms";
        return ReportOutcome::Failed;
    }
    if (report.tooLong) {
        qCWarning(lcReport) << "Website report" << report.number << "got an answer longer than"
                            << limits_.maxAnswerBytes << "bytes; it was not read";
        return ReportOutcome::Unread;
    }
    if (reply->error() != QNetworkReply::NoError) {
        qCWarning(lcReport) << "Website report" << report.number
                            << "failed:" << reply->errorString();
        return ReportOutcome::Failed;
    }
    // A missing header gives an empty value, which JudgeReportAnswer reads as text.
    const QByteArray contentType = reply->rawHeader(QByteArrayLiteral("Content-Type"));
    switch (JudgeReportAnswer(contentType, report.answer)) {
        case ReportAnswer::Accepted:
            qCInfo(lcReport) << "Website report" << report.number << "was accepted";
            return ReportOutcome::Accepted;
        case ReportAnswer::Refused:
            // Only the last 40 bytes, enough to show how the page ended.
            qCWarning(lcReport) << "Website report" << report.number
                                << "was refused; the answer ended in" << report.answer.right(40);
            return ReportOutcome::Failed;
        case ReportAnswer::Unreadable:
            break;
    }
    qCWarning(lcReport) << "Website report" << report.number << "got an answer of type"
                        << contentType << "that could not be read";
    return ReportOutcome::Unread;
}

}  // namespace kv
