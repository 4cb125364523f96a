#include "platform/maker_addresses.h"

#include "platform/user_config.h"
#include "platform/web_address.h"

#include <QRegularExpression>
#include <QUrl>

namespace kv {
namespace {

const QString kDefaultWebSite = QStringLiteral("https://www.ostrevane.example");
const QString kDefaultSupportMail = QStringLiteral("support@ostrevane.example");

// Only a plain web address may stand in for the maker's site: anything else (another scheme,
// a local file, text with blanks) would have the browser open something we never meant.
bool IsPlainWebAddress(const QString& text) {
    if (!IsWebAddress(text) || text.contains(QRegularExpression(QStringLiteral("\\s")))) {
        return false;
    }
    return QUrl(text, QUrl::StrictMode).isValid();
}

// A single mailbox; no "?", "&" or line breaks, so that "mailto:" + it cannot grow extra
// headers or recipients.
bool IsMailAddress(const QString& text) {
    static const QRegularExpression pattern(QStringLiteral(
        "^[A-Za-z0-9.!#$%'*+/=^_`{|}~-]+@[A-Za-z0-9](?:[A-Za-z0-9.-]*[A-Za-z0-9])?$"));
    return pattern.match(text).hasMatch();
}

QString WithoutTrailingSlashes(QString text) {
    while (text.endsWith(QLatin1Char('/'))) text.chop(1);
    return text;
}

}  // namespace

QString MakerWebSite() {
    const QString value = WithoutTrailingSlashes(UserConfig().Value(ConfigKey::MakerWebSite));
    return IsPlainWebAddress(value) ? value : kDefaultWebSite;
}

QString SupportMail() {
    const QString value = UserConfig().Value(ConfigKey::SupportMail);
    return IsMailAddress(value) ? value : kDefaultSupportMail;
}

QString SupportMailLink() {
    return QStringLiteral("mailto:") + SupportMail();
}

QString UpdatePage() {
    QString product = QString::fromLatin1(kProductName);
    product.replace(QLatin1Char(' '), QLatin1Char('-'));
    return MakerWebSite() + QStringLiteral("/update?prog=") + product + QStringLiteral("&ver=") +
           QString::fromLatin1(kProductVersion);
}

QString ReportAddress() {
    const QString value = UserConfig().Value(ConfigKey::ReportAddress);
    if (IsPlainWebAddress(value)) return value;
    return MakerWebSite() + QStringLiteral("/korvalen/report-site");
}

}  // namespace kv
