#include "report/report_answer.h"

#include <QRegularExpression>
#include <QString>

namespace kv {
namespace {

bool IsTextType(const QByteArray& contentType) {
    const QByteArray type = contentType.split(';').first().trimmed().toLower();
    return type.isEmpty() || type.startsWith("text/") || type.endsWith("+xml") ||
           type.endsWith("/xml") || type.endsWith("/xhtml");
}

// The body's content as the page states it: from the end of the body's start tag (or the
// start of the text) to its end tag (or the document's end tag, or the end of the text).
QString BodyText(const QString& page) {
    static const QRegularExpression bodyStart(QStringLiteral("<body(?:\\s[^>]*)?>"),
                                              QRegularExpression::CaseInsensitiveOption);
    qsizetype first = 0;
    const QRegularExpressionMatch start = bodyStart.match(page);
    if (start.hasMatch()) first = start.capturedEnd();

    qsizetype last = page.lastIndexOf(QStringLiteral("</body"), -1, Qt::CaseInsensitive);
    if (last < first) last = page.lastIndexOf(QStringLiteral("</html"), -1, Qt::CaseInsensitive);
    if (last < first) last = page.size();
    return page.mid(first, last - first);
}

}  // namespace

ReportAnswer JudgeReportAnswer(const QByteArray& contentType, const QByteArray& answer) {
    if (!IsTextType(contentType)) return ReportAnswer::Unreadable;
    const QString body = BodyText(QString::fromUtf8(answer));
    return body.endsWith(QLatin1Char('1')) ? ReportAnswer::Accepted : ReportAnswer::Refused;
}

}  // namespace kv
