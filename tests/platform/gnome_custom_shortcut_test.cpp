/*
 * Tests the helpers that add the program's own entry to the desktop's custom keybinding list
 * through gsettings. The tests use the keyfile backend, so each gsettings process sees what the
 * previous one wrote. SetUp and TearDown switch the backend on and off and restore XDG_DATA_DIRS,
 * which one test points at an empty folder to make gsettings fail. Three tests cover the entry: it
 * is appended beside a user's entry, rewritten in place and removed; failure is reported; and
 * CommandLineHotkeys on GNOME treats the installed shortcut as its grab. The last test checks the
 * parser and formatter for the array text gsettings prints.
 */
#include "platform/gnome_custom_shortcut.h"
#include "platform/command_line_hotkeys.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kv {
namespace {

const QString kListSchema = QStringLiteral("org.gnome.settings-daemon.plugins.media-keys");
// An entry path that belongs to the user: the code under test must keep it in the list, untouched
// and first.
const QString kUserEntry =
    QStringLiteral("/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/custom0/");

// gsettings on a key file in the test's own config folder: every tool run sees what the one
// before wrote, as with the desktop's settings daemon.
class GnomeCustomShortcutTest : public testing::Test {
protected:
    void SetUp() override {
        // Child processes inherit the environment, so every gsettings run started after this uses
        // the keyfile backend.
        qputenv("GSETTINGS_BACKEND", "keyfile");
        // Saved so TearDown can undo the change ReportsASettingsStoreItCannotUse makes to it.
        dataDirs_ = qgetenv("XDG_DATA_DIRS");
    }
    void TearDown() override {
        qunsetenv("GSETTINGS_BACKEND");
        qputenv("XDG_DATA_DIRS", dataDirs_);
    }

    // Failures are recorded with EXPECT, not ASSERT, so the caller goes on. The result is
    // gsettings' trimmed output in its own value syntax, for example "'Korvalen'" with the quotes.
    static QString Gsettings(const QStringList& arguments) {
        QProcess tool;
        tool.start(QStringLiteral("gsettings"), arguments);
        EXPECT_TRUE(tool.waitForFinished(10000));
        EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
        return QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
    }

    QByteArray dataDirs_;
    static QString List() {
        return Gsettings(
            {QStringLiteral("get"), kListSchema, QStringLiteral("custom-keybindings")});
    }
    // Uses the "schema:path" form of a relocatable schema to address the program's entry at
    // GnomeShortcutPath().
    static QString EntryKey(const char* key) {
        return Gsettings({QStringLiteral("get"),
                          kListSchema + QStringLiteral(".custom-keybinding:") + GnomeShortcutPath(),
                          QLatin1String(key)});
    }
};

TEST_F(GnomeCustomShortcutTest, AddsUpdatesAndRemovesItsOwnEntryBesideTheUsers) {
    // Seeds the list with one user entry before anything is installed.
    Gsettings({QStringLiteral("set"), kListSchema, QStringLiteral("custom-keybindings"),
               QStringLiteral("['%1']").arg(kUserEntry)});
    // The result is an optional: false means the store is readable but holds no entry of ours, and
    // nullopt means the store cannot be used.
    ASSERT_EQ(GnomeShortcutInstalled(), false);

    QString error;
    ASSERT_TRUE(InstallGnomeShortcut({"Korvalen", "korvalen --toggle", "<Control><Alt>a"}, &error))
        << error.toStdString();
    // Our entry is appended after the user's, never in front of it or in its place.
    EXPECT_EQ(List(), QStringLiteral("['%1', '%2']").arg(kUserEntry, GnomeShortcutPath()));
    EXPECT_EQ(EntryKey("name"), "'Korvalen'");
    EXPECT_EQ(EntryKey("command"), "'korvalen --toggle'");
    EXPECT_EQ(EntryKey("binding"), "'<Control><Alt>a'");
    EXPECT_EQ(GnomeShortcutInstalled(), true);

    // A new combination: the entry changes, the list keeps one copy of it.
    ASSERT_TRUE(InstallGnomeShortcut({"Korvalen", "korvalen --toggle", "<Super>F12"}, &error));
    // Installing a second time rewrites the entry's keys and leaves exactly one copy in the list.
    EXPECT_EQ(List(), QStringLiteral("['%1', '%2']").arg(kUserEntry, GnomeShortcutPath()));
    EXPECT_EQ(EntryKey("binding"), "'<Super>F12'");

    ASSERT_TRUE(RemoveGnomeShortcut(&error)) << error.toStdString();
    EXPECT_EQ(List(), QStringLiteral("['%1']").arg(kUserEntry));
    // After removal the entry's keys read back as their empty default, so nothing of ours is left.
    EXPECT_EQ(EntryKey("command"), "''");
    EXPECT_EQ(GnomeShortcutInstalled(), false);
}

TEST_F(GnomeCustomShortcutTest, ReportsASettingsStoreItCannotUse) {
    QTemporaryDir noSchemas;
    ASSERT_TRUE(noSchemas.isValid());
    // No schemas installed: gsettings refuses every key.
    qputenv("XDG_DATA_DIRS", QFile::encodeName(noSchemas.path()));
    QString error;
    EXPECT_FALSE(
        InstallGnomeShortcut({"Korvalen", "korvalen --toggle", "<Control><Alt>a"}, &error));
    // The error names gsettings, so a user can tell which tool failed.
    EXPECT_TRUE(error.contains(QLatin1String("gsettings"))) << error.toStdString();
    error.clear();
    EXPECT_FALSE(RemoveGnomeShortcut(&error));
    EXPECT_FALSE(error.isEmpty());
    // With no usable store the answer is unknown, not false.
    EXPECT_EQ(GnomeShortcutInstalled(), std::nullopt);
}

TEST_F(GnomeCustomShortcutTest, OnGnomeTheInstalledShortcutCountsAsTheRegisteredHotkey) {
    CommandLineHotkeys gnome(DesktopKind::kGnome);
    CommandLineHotkeys sway(DesktopKind::kSway);
    // Without the installed shortcut, the GNOME backend has nothing to report as grabbed.
    EXPECT_FALSE(gnome.Grab(1, 3, 'A'));
    QString error;
    ASSERT_TRUE(InstallGnomeShortcut({"Korvalen", "korvalen --toggle", "<Control><Alt>a"}, &error));
    // The grab succeeds only for the GNOME kind; sway never counts the GNOME shortcut as
    // registered.
    EXPECT_TRUE(gnome.Grab(1, 3, 'A'));
    EXPECT_FALSE(sway.Grab(1, 3, 'A'));
    // Letting go of the hotkey leaves the user's desktop settings alone.
    EXPECT_TRUE(gnome.Ungrab(1));
    // Ungrab succeeds once for each grab; a second call, or one on a backend that never grabbed,
    // returns false.
    EXPECT_FALSE(gnome.Ungrab(1));
    EXPECT_FALSE(sway.Ungrab(1));
    // The entry is still installed after Ungrab.
    EXPECT_EQ(GnomeShortcutInstalled(), true);
}

TEST(GVariantStringArray, ReadsWhatGsettingsPrintsAndNothingElse) {
    struct Case {
        const char* text;
        std::optional<QStringList> expected;
    };
    // Accepted: the typed empty form "@as []" and the plain "[]", single or double quotes, and
    // backslash escapes. Rejected with nullopt: a trailing comma, a missing comma, an unclosed
    // array, bare text and empty text.
    const Case cases[] = {
        {"@as []", QStringList()},
        {"[]", QStringList()},
        {"['/a/']", QStringList{"/a/"}},
        {"['/a/', \"/b/\"]", QStringList{"/a/", "/b/"}},
        {"['it\\'s', 'back\\\\slash']", QStringList{"it's", "back\\slash"}},
        {"['/a/',]", std::nullopt},
        {"['/a/' '/b/']", std::nullopt},
        {"['/a/", std::nullopt},
        {"/a/", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseGVariantStringArray(QString::fromLatin1(c.text)), c.expected);
    }
    const QStringList awkward{"/a/", "it's", "back\\slash"};
    // Quotes and backslashes must come back unchanged after formatting and parsing again. An empty
    // list formats as plain "[]".
    EXPECT_EQ(ParseGVariantStringArray(FormatGVariantStringArray(awkward)), awkward);
    EXPECT_EQ(FormatGVariantStringArray({}), "[]");
}

}  // namespace
}  // namespace kv
