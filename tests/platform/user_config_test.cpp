#include "platform/user_config.h"
#include "platform/paths.h"

#include <QDir>
#include <QFile>
#include <QSettings>

#include <gtest/gtest.h>

namespace kv {
namespace {

// The keys as they stand in files people and older versions wrote: a value written under the
// literal key is what the program reads.
TEST(UserConfigTest, ReadsEachValueUnderTheKeyItHasInTheFile) {
    const struct {
        ConfigKey key;
        const char* literal;
    } cases[] = {
        {ConfigKey::MakerWebSite, "Maker/WebSite"},
        {ConfigKey::SupportMail, "Maker/SupportMail"},
        {ConfigKey::ReportAddress, "Maker/ReportAddress"},
        {ConfigKey::CaptureHomePage, "CaptureBrowser/HomePage"},
        {ConfigKey::CaptureSearchPage, "CaptureBrowser/SearchPage"},
        {ConfigKey::CaptureShowHelp, "frmWebBrowserShowHelp"},
        {ConfigKey::CaptureWindowPlace, "CaptureBrowser/Window"},
        {ConfigKey::CaptureMemoryCeilingMb, "CaptureBrowser/MemoryCeilingMB"},
        {ConfigKey::CaptureLoadSeconds, "CaptureBrowser/LoadSeconds"},
        {ConfigKey::FirstStartDone, "FirstStartDone"},
        {ConfigKey::NoTrayNoticeDone, "NoTrayNoticeDone"},
        {ConfigKey::DesktopHotkeyGuidanceDone, "DesktopHotkeyGuidanceDone"},
    };
    for (const auto& c : cases) {
        QSettings(UserConfigFile(), QSettings::IniFormat)
            .setValue(QLatin1String(c.literal), QStringLiteral("  value of %1 ").arg(c.literal));
    }
    for (const auto& c : cases) {
        EXPECT_EQ(UserConfig().Value(c.key), QStringLiteral("value of %1").arg(c.literal))
            << c.literal;
    }
}

TEST(UserConfigTest, AMarkerIsTakenOnceAndStaysTakenInTheFile) {
    EXPECT_TRUE(UserConfig().TakeMarker(ConfigKey::FirstStartDone));
    EXPECT_FALSE(UserConfig().TakeMarker(ConfigKey::FirstStartDone));
    EXPECT_EQ(QSettings(UserConfigFile(), QSettings::IniFormat).value("FirstStartDone"), "1");
    // Another marker is its own.
    EXPECT_TRUE(UserConfig().TakeMarker(ConfigKey::NoTrayNoticeDone));
}

// Addresses hold commas, quotes and the file's own escapes; a list gives back each entry, also
// a list of one entry, which the file writes as a plain value.
TEST(UserConfigTest, AListComesBackEntryForEntry) {
    const QStringList cases[] = {
        {"https://a.example/?q=1,2&x=\"y\"", "", "http://b.example/p;q=%20 \\ é", "one"},
        {"https://c.example/?a=1,2"},
        {},
    };
    for (const QStringList& addresses : cases) {
        ASSERT_TRUE(UserConfig().SetList(ConfigKey::CaptureAddressHistory, addresses));
        EXPECT_EQ(UserConfig().List(ConfigKey::CaptureAddressHistory), addresses);
    }
    EXPECT_TRUE(QSettings(UserConfigFile(), QSettings::IniFormat)
                    .contains("CaptureBrowser/AddressHistory"));
}

TEST(UserConfigTest, AFileThatCannotBeWrittenIsReported) {
    // A folder where the file should be: nothing can be written there.
    const QString file = UserConfigFile();
    ASSERT_TRUE(QDir().mkpath(file));
    EXPECT_FALSE(UserConfig().SetValue(ConfigKey::SupportMail, QStringLiteral("a@b.example")));
    EXPECT_TRUE(UserConfig().Value(ConfigKey::SupportMail).isEmpty());
    EXPECT_FALSE(UserConfig().SetList(ConfigKey::CaptureAddressHistory, {"x"}));
}

}  // namespace
}  // namespace kv
