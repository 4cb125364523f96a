/*
 * Checks the addresses that are read from the user's config file. With no keys set, they default
 * to a reserved example host. Setting the site key also moves the addresses built from the site,
 * such as the update page and the report address, unless those have keys of their own. Values that
 * cannot be used fall back to the defaults.
 */
#include "platform/maker_addresses.h"

#include "platform/paths.h"

#include <QSettings>

#include <gtest/gtest.h>

namespace {

void WriteConfig(const char* key, const QString& value) {
    // Each call opens the INI file anew, and the QSettings destructor writes the value, so the
    // next lookup sees it.
    QSettings config(kv::UserConfigFile(), QSettings::IniFormat);
    config.setValue(QLatin1String(key), value);
}

TEST(MakerAddressesTest, DefaultsLiveOnAReservedExampleHost) {
    EXPECT_EQ(kv::MakerWebSite(), QStringLiteral("https://www.ostrevane.example"));
    EXPECT_EQ(kv::SupportMail(), QStringLiteral("support@ostrevane.example"));
    EXPECT_EQ(kv::SupportMailLink(), QStringLiteral("mailto:support@ostrevane.example"));
    EXPECT_EQ(kv::UpdatePage(),
              QStringLiteral("https://www.ostrevane.example/update?prog=Korvalen&ver=1.00"));
    EXPECT_EQ(kv::ReportAddress(),
              QStringLiteral("https://www.ostrevane.example/korvalen/report-site"));
}

TEST(MakerAddressesTest, ConfigFileOverridesEachAddress) {
    // Trailing slashes are dropped from the site, so the paths built on it start with a single
    // slash, as the expected update page shows.
    WriteConfig("Maker/WebSite", QStringLiteral("http://127.0.0.1:8123//"));
    WriteConfig("Maker/SupportMail", QStringLiteral("help@korvalen.test"));
    EXPECT_EQ(kv::MakerWebSite(), QStringLiteral("http://127.0.0.1:8123"));
    EXPECT_EQ(kv::SupportMail(), QStringLiteral("help@korvalen.test"));
    EXPECT_EQ(kv::UpdatePage(),
              QStringLiteral("http://127.0.0.1:8123/update?prog=Korvalen&ver=1.00"));
    // Without a key of its own, the report address is built from the site.
    EXPECT_EQ(kv::ReportAddress(), QStringLiteral("http://127.0.0.1:8123/korvalen/report-site"));
    WriteConfig("Maker/ReportAddress", QStringLiteral("http://127.0.0.1:9000/r"));
    // Its own key wins over the address built from the site.
    EXPECT_EQ(kv::ReportAddress(), QStringLiteral("http://127.0.0.1:9000/r"));
}

TEST(MakerAddressesTest, MalformedValuesFallBackToTheDefaults) {
    // Schemes other than web ones, a missing scheme, a missing host, a space in the host, and a
    // value that reads like a command-line option.
    const QString badSites[] = {
        QStringLiteral("javascript:alert(1)"),   QStringLiteral("file:///etc/passwd"),
        QStringLiteral("www.no-scheme.example"), QStringLiteral("http://"),
        QStringLiteral("https://a b.example"),   QStringLiteral("--new-window"),
    };
    for (const QString& site : badSites) {
        WriteConfig("Maker/WebSite", site);
        EXPECT_EQ(kv::MakerWebSite(), QStringLiteral("https://www.ostrevane.example"))
            << site.toStdString();
    }
    // Values that would add recipients, headers or a body to a mailto link, that contain a space,
    // or that lack an @.
    const QString badMails[] = {
        QStringLiteral("a@b.example?cc=x@y.example"),
        QStringLiteral("two words@x.example"),
        QStringLiteral("a@b.example\nBcc: c@d.example"),
        QStringLiteral("a@b.example&body=x"),
        QStringLiteral("no-at-sign"),
    };
    for (const QString& mail : badMails) {
        WriteConfig("Maker/SupportMail", mail);
        EXPECT_EQ(kv::SupportMail(), QStringLiteral("support@ostrevane.example"))
            << mail.toStdString();
    }
}

}  // namespace
