#include "report/report_body.h"

#include "search/search_dispatch.h"

namespace kv {
namespace {

// Only blanks: a description may well end in a line break the user meant.
QString WithoutOuterBlanks(const QString& text) {
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text.at(first) == QLatin1Char(' ')) ++first;
    while (last > first && text.at(last - 1) == QLatin1Char(' ')) --last;
    return text.mid(first, last - first);
}

// The maker's side reads line breaks as CR LF; Qt's text boxes give lone LF.
QString WithCrLf(QString text) {
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return text;
}

QString TypedField(const QString& text) {
    return PercentEncode(WithCrLf(WithoutOuterBlanks(text)));
}

}  // namespace

QByteArray ReportBody(const WebsiteReport& report) {
    const QString body = QStringLiteral("address=") + PercentEncode(report.address) +
                         QStringLiteral("&email=") + TypedField(report.email) +
                         QStringLiteral("&text=") + TypedField(report.description);
    // Percent-encoding leaves nothing but ASCII.
    return body.toLatin1();
}

}  // namespace kv
