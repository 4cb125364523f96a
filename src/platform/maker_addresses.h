#pragma once

#include <QString>

// The maker's addresses that the program opens or posts to. Each one can be overridden in the
// per-user config file (UserConfigFile(), group "Maker"); a missing or malformed value falls
// back to a default on a reserved .example host, so nothing reaches a real site by accident.
namespace kv {

inline constexpr char kProductName[] = "Korvalen";
inline constexpr char kProductVersion[] = "1.00";

// An http or https address without a trailing slash, e.g. "https://www.ostrevane.example".
QString MakerWebSite();
// A bare mail address such as "support@ostrevane.example" (no "mailto:", no query).
QString SupportMail();
// "mailto:" + SupportMail().
QString SupportMailLink();
// MakerWebSite() + "/update?prog=" + the product name with blanks as "-" + "&ver=" + version.
QString UpdatePage();
// Where website reports are posted: by default MakerWebSite() + "/korvalen/report-site".
QString ReportAddress();

}  // namespace kv
