/*
 * Checks that SettingsStore, attached to an EngineStore, fills a SettingsRecord when the store
 * opens and writes it back when the store closes or on SaveSettings. Most fields go into the
 * store's settings text as CRLF-separated INI sections, which the tests read back with
 * ReadSettingsText. frmWebBrowserShowHelp lives in a separate INI user config file, which the
 * tests read directly through QSettings. The fixture attaches the persistence before creating the
 * store, and each test opens the store itself, so the load happens inside that OpenStore call. The
 * cases cover defaults, signed values, malformed text, a help flag changed by another process and
 * an unwritable config file.
 */
#include "settings/settings_store.h"
#include "platform/paths.h"
#include "store/engine_store.h"
#include "support/temp_home.h"

#include <QDir>
#include <QFile>
#include <QSettings>

#include <gtest/gtest.h>

namespace kv {
namespace {

class SettingsStoreTest : public testing::Test {
protected:
    void SetUp() override {
        path = kvtest::TempHome::Current().StorePath();
        persistence.Attach();
        ASSERT_TRUE(store.CreateStore(path));
    }

    // Closes the store, which saves, then resets the record to defaults with one field spoiled and
    // reopens it, so every value checked afterwards came from what was saved rather than from the
    // record left in memory.
    void Reopen() {
        store.CloseStore();
        record = SettingsRecord{};
        record.frmSearchWidth = -1;  // proves that loading assigns every field
        ASSERT_TRUE(store.OpenStore(path));
    }

    // Reads the help flag straight from the user config file as text, bypassing the record, so
    // tests see what SettingsStore actually wrote there; a missing key reads as an empty string.
    QString ShowHelpValue() const {
        return QSettings(UserConfigFile(), QSettings::IniFormat)
            .value("frmWebBrowserShowHelp")
            .toString();
    }

    QString path;
    EngineStore store;
    SettingsRecord record;
    // Declared last because members are built in declaration order: the persistence holds the
    // store and record by reference, so both must exist before it, and it is destroyed before
    // them.
    SettingsStore persistence{store, record, UserConfigFile()};
};

TEST_F(SettingsStoreTest, NewStoreLoadsEveryDefaultAndTheFirstSaveWritesThemAll) {
    // There is no explicit LoadSettings call here: opening the attached store loads the record,
    // and a newly created store has no saved values, so every field shows its default.
    ASSERT_TRUE(store.OpenStore(path));
    const SettingsRecord defaults;
    EXPECT_EQ(record.frmSearchPosition, 1);
    EXPECT_EQ(record.frmSearchLeft, 0);
    EXPECT_EQ(record.frmSearchTop, 0);
    EXPECT_EQ(record.frmSearchWidth, 225);
    EXPECT_TRUE(record.Dockable);
    EXPECT_FALSE(record.frmSearchAutoPaste);
    EXPECT_EQ(record.frmEnginesWidth, 209);
    EXPECT_EQ(record.frmEnginesHeight, 225);
    EXPECT_TRUE(record.HotkeyEnabled);
    EXPECT_EQ(record.HotkeyModifiers, 3);
    EXPECT_EQ(record.HotkeyVirtualKey, 65);
    EXPECT_TRUE(record.frmWebBrowserShowHelp);

    store.CloseStore();  // closing saves
    ASSERT_TRUE(store.OpenStore(path));
    // The saved text has a fixed shape: these sections and keys in this order, CRLF after every
    // line, and booleans as 1 or 0. The help flag is absent because it is written to the config
    // file instead.
    EXPECT_EQ(store.ReadSettingsText(),
              "[Positions]\r\nfrmSearchPosition=1\r\nfrmSearchLeft=0\r\nfrmSearchTop=0\r\n"
              "[Metrics]\r\nfrmSearchWidth=225\r\nfrmEnginesWidth=209\r\nfrmEnginesHeight=225\r\n"
              "[frmSearch]\r\nDockable=1\r\nfrmSearchAutoPaste=0\r\n"
              "[Hotkey]\r\nEnabled=1\r\nModifiers=3\r\nVirtualKey=65\r\n");
    EXPECT_EQ(ShowHelpValue(), "1");
}

TEST_F(SettingsStoreTest, NegativeCoordinatesKeepTheirSign) {
    ASSERT_TRUE(store.OpenStore(path));
    // Left and top are saved as signed text, so -300 comes back as -300. The two booleans are
    // flipped from their defaults so that both 1 and 0 get written.
    record.frmSearchLeft = -300;
    record.frmSearchTop = -20;
    record.frmSearchAutoPaste = true;
    record.HotkeyEnabled = false;
    ASSERT_TRUE(persistence.SaveSettings());
    Reopen();
    EXPECT_EQ(record.frmSearchLeft, -300);
    EXPECT_EQ(record.frmSearchTop, -20);
    EXPECT_TRUE(record.frmSearchAutoPaste);
    EXPECT_FALSE(record.HotkeyEnabled);
    EXPECT_TRUE(store.ReadSettingsText().contains("frmSearchLeft=-300\r\n"));
    EXPECT_TRUE(store.ReadSettingsText().contains("Enabled=0\r\n"));
}

TEST_F(SettingsStoreTest, ForeignValuesLoadAsTheOldProfileReaderDid) {
    ASSERT_TRUE(store.OpenStore(path));
    // Each value tests one loader rule: non-numeric text reads as 0, any non-zero number reads as
    // true (2 and -1 alike), a number far beyond the int range reads as 0, a key absent from the
    // text keeps its default (Modifiers stays 3), and an unknown section is ignored.
    ASSERT_TRUE(
        store.WriteSettingsText("[Hotkey]\r\nVirtualKey=abc\r\n[frmSearch]\r\nDockable=2\r\n"
                                "frmSearchAutoPaste=-1\r\n[Metrics]\r\nfrmSearchWidth=" +
                                QString(300, '9') + "\r\n[Unknown]\r\nKey=1\r\n"));
    persistence.LoadSettings();
    EXPECT_EQ(record.HotkeyVirtualKey, 0);
    EXPECT_TRUE(record.Dockable);
    EXPECT_TRUE(record.frmSearchAutoPaste);
    EXPECT_EQ(record.frmSearchWidth, 0);
    EXPECT_EQ(record.HotkeyModifiers, 3);
    // Saving rewrites the whole text from the record, so the foreign booleans come out normalized
    // to 1 and the unknown section is dropped.
    ASSERT_TRUE(persistence.SaveSettings());
    EXPECT_TRUE(store.ReadSettingsText().contains("Dockable=1\r\nfrmSearchAutoPaste=1\r\n"));
    EXPECT_FALSE(store.ReadSettingsText().contains("Unknown"));
}

TEST_F(SettingsStoreTest, QuickHelpFlagLivesInTheUserConfigFile) {
    // Absent and empty both count as shown, and so does "1". Any other text, "yes" included,
    // counts as hidden.
    const struct {
        const char* stored;  // nullptr: no value
        bool shown;
    } cases[] = {{nullptr, true}, {"", true}, {"1", true}, {"0", false}, {"yes", false}};
    for (const auto& c : cases) {
        {
            QSettings config(UserConfigFile(), QSettings::IniFormat);
            if (c.stored) {
                config.setValue("frmWebBrowserShowHelp", QString::fromLatin1(c.stored));
            } else {
                config.remove("frmWebBrowserShowHelp");
            }
        }
        Reopen();
        EXPECT_EQ(record.frmWebBrowserShowHelp, c.shown) << (c.stored ? c.stored : "(none)");
    }
    // Writing false back stores "0", the same text the table above reads as hidden.
    record.frmWebBrowserShowHelp = false;
    ASSERT_TRUE(persistence.SaveSettings());
    EXPECT_EQ(ShowHelpValue(), "0");
}

TEST_F(SettingsStoreTest, AQuickHelpFlagClearedByTheCaptureBrowserStaysCleared) {
    // No value yet: the tray program has loaded "shown" and not written anything.
    ASSERT_TRUE(store.OpenStore(path));
    ASSERT_TRUE(record.frmWebBrowserShowHelp);
    // The capture browser, another process, shows its help and clears the flag.
    QSettings(UserConfigFile(), QSettings::IniFormat).setValue("frmWebBrowserShowHelp", "0");
    record.frmSearchLeft = 40;
    ASSERT_TRUE(persistence.SaveSettings());
    EXPECT_EQ(ShowHelpValue(), "0");
    // The save also brought the record into line with the file, so the save made on close again
    // leaves "0".
    EXPECT_FALSE(record.frmWebBrowserShowHelp);
    store.CloseStore();
    EXPECT_EQ(ShowHelpValue(), "0");
}

TEST_F(SettingsStoreTest, AConfigFileThatCannotBeWrittenIsToldOnce) {
    // A folder where the config file should be: no user, root included, can write it.
    const QString blocked = kvtest::TempHome::Current().Root() + "/config-is-a-folder";
    ASSERT_TRUE(QDir().mkpath(blocked));
    // Attached alongside the fixture's persistence, this store shares the same store and record
    // but targets the folder.
    SettingsStore unwritable(store, record, blocked);
    unwritable.Attach();
    std::vector<StoreMessage> messages;
    store.SetMessageSink([&messages](const StoreMessage& message) { messages.push_back(message); });
    ASSERT_TRUE(store.OpenStore(path));

    // Three failing saves in a row must yield one WriteFailed message naming the path, not three,
    // while each save still returns false.
    for (int left : {10, 20, 30}) {
        record.frmSearchLeft = left;
        record.frmWebBrowserShowHelp = false;
        EXPECT_FALSE(unwritable.SaveSettings()) << left;
    }
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].kind, StoreMessage::Kind::WriteFailed);
    EXPECT_TRUE(messages[0].text.contains(blocked)) << messages[0].text.toStdString();
    // The store's own writes went on meanwhile.
    EXPECT_TRUE(store.ReadSettingsText().contains("frmSearchLeft=30\r\n"));
}

}  // namespace
}  // namespace kv
