#pragma once

#include <QByteArray>
#include <QString>

namespace kv {

// What the user tells the maker about a site whose search form cannot be captured.
struct WebsiteReport {
    QString address;      // the page shown in the capture browser, sent as it stands
    QString email;        // optional
    QString description;  // optional, may hold line breaks
};

// "address=" + A + "&email=" + E + "&text=" + T, each value percent-encoded byte by byte
// (letters and digits too). Blanks around the e-mail and the description are dropped, and
// their line breaks go out as CR LF whatever the text box gave. The three keys are always
// there, an empty field gives an empty value.
QByteArray ReportBody(const WebsiteReport& report);

}  // namespace kv
