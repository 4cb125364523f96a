#pragma once

#include <QByteArray>

namespace kv {

enum class ReportAnswer {
    Accepted,    // the answer page's body ends in "1"
    Refused,     // the page ends in anything else
    Unreadable,  // not a page at all (a picture, a download): nothing can be said about it
};

// Judges the maker's answer to a report by the last character of its page's body (the text
// between the body's tags, or the whole text of an answer that has none). `contentType` is
// the answer's Content-Type header, empty when it had none.
ReportAnswer JudgeReportAnswer(const QByteArray& contentType, const QByteArray& answer);

}  // namespace kv
