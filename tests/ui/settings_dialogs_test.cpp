/*
 * Checks the settings dialog, the hotkey dialog and the key list both of them fill. The fixture
 * builds a store in the test's temporary home, attaches the settings persistence and registers
 * hotkey id 1 with the record's combination, which the later expectations show is Ctrl+Alt+A,
 * modifiers 3 and key 65. Every dialog gets the same record, persistence and HotKey, and message
 * boxes go to the messages list through Sink. Results are read back from the backend's grabs, the
 * settings text in the store through Saved, and the autostart desktop entries under the temporary
 * home. Two derived fixtures start from a hotkey held by another program and from a desktop that
 * only binds commands.
 */
#include "fake_global_hotkeys.h"
#include "platform/gnome_custom_shortcut.h"
#include "platform/hotkey.h"
#include "platform/paths.h"
#include "settings/autostart.h"
#include "settings/settings_store.h"
#include "store/engine_store.h"
#include "support/temp_home.h"
#include "support/window_texts.h"
#include "ui/dialogs/fill_key_list.h"
#include "ui/dialogs/frm_hot_key.h"
#include "ui/dialogs/frm_settings.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace kv {
namespace {

// One message a dialog would have shown, kept in order of arrival.
struct Message {
    QMessageBox::Icon icon;
    QString title;
    QString text;
};

class SettingsDialogsTest : public testing::Test {
protected:
    void SetUp() override {
        const QString path = kvtest::TempHome::Current().StorePath();
        persistence.Attach();
        ASSERT_TRUE(store.CreateStore(path));
        ASSERT_TRUE(store.OpenStore(path));
        // The tray window registers the saved hotkey at start-up.
        ASSERT_TRUE(hotKey.AddHotkey(1, record.HotkeyModifiers, record.HotkeyVirtualKey));
    }

    // The sink records instead of showing a box, so tests can check icon, title and text and no
    // dialog waits for a click.
    DialogMessageSink Sink() {
        return [this](QMessageBox::Icon icon, const QString& title, const QString& text) {
            messages.push_back({icon, title, text});
        };
    }

    // Both factories hand the dialogs the fixture's own record, persistence and HotKey, so
    // whatever a dialog changes shows up in record, in Saved() and in backend.Grabs().
    std::unique_ptr<frmSettings> NewSettings() {
        return std::make_unique<frmSettings>(record, persistence, hotKey, exe, Sink());
    }
    std::unique_ptr<frmHotKey> NewHotKeyDialog() {
        return std::make_unique<frmHotKey>(record, persistence, hotKey, Sink());
    }

    // The settings as the store holds them now.
    SettingsRecord Saved() const {
        // Parsed into a fresh record, so it shows only what was written to the store, not changes
        // held in the fixture's record.
        SettingsRecord saved;
        SettingsStore::ReadSettingsText(store.ReadSettingsText(), saved);
        return saved;
    }

    template <typename T>
    static T* Child(QWidget& dialog, const char* name) {
        // Looks the widget up by object name at any depth; a missing name fails the test with that
        // name, but the null is still returned.
        T* child = dialog.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(child, nullptr) << name;
        return child;
    }

    // Modifier bits as the checkboxes take them: 1 Alt, 2 Control, 4 Shift, 8 Win, so 12 is
    // Shift+Win and 3 is Alt+Control. The key is picked by the code stored as item data, so 123
    // selects F12.
    static void Choose(QWidget& dialog, int modifiers, int virtualKey) {
        Child<QCheckBox>(dialog, "chkAlt")->setChecked(modifiers & 1);
        Child<QCheckBox>(dialog, "chkControl")->setChecked(modifiers & 2);
        Child<QCheckBox>(dialog, "chkShift")->setChecked(modifiers & 4);
        Child<QCheckBox>(dialog, "chkWin")->setChecked(modifiers & 8);
        auto* keys = Child<QComboBox>(dialog, "cmbKey");
        keys->setCurrentIndex(keys->findData(virtualKey));
    }

    static void ClickOk(QWidget& dialog) {
        QTest::mouseClick(Child<QPushButton>(dialog, "cmdOk"), Qt::LeftButton);
    }

    // A program path with a space in a folder name, under the temporary root, written into the
    // autostart entries.
    const QString exe = kvtest::TempHome::Current().Root() + "/opt/My Apps/korvalen";
    EngineStore store;
    SettingsRecord record;
    // Members are built in declaration order, so store and record exist before persistence takes
    // them, and backend before hotKey.
    SettingsStore persistence{store, record, UserConfigFile()};
    kvtest::FakeGlobalHotkeys backend;
    HotKey hotKey{backend};
    std::vector<Message> messages;
};

using Combination = kvtest::FakeGlobalHotkeys::Combination;

TEST(FillKeyListTest, RefillsTheBoxWithCodesAsItemDataAndSelectsNone) {
    QComboBox box;
    box.addItem("stale", 999);
    // Filled twice over a stale item, the count of 54 shows each fill starts from an empty box.
    // Worked entries: index 0 is "[None]" with code 0, 11 is "A" with 65, 48 is "F12" with 123 and
    // 51 is "PAGE DOWN" with 34; index 0 ends up current.
    FillKeyList(box);
    FillKeyList(box);
    ASSERT_EQ(box.count(), 54);
    EXPECT_EQ(box.currentIndex(), 0);
    EXPECT_EQ(box.itemText(0), "[None]");
    EXPECT_EQ(box.itemData(0).toInt(), 0);
    EXPECT_EQ(box.itemText(11), "A");
    EXPECT_EQ(box.itemData(11).toInt(), 65);
    EXPECT_EQ(box.itemText(48), "F12");
    EXPECT_EQ(box.itemData(48).toInt(), 123);
    EXPECT_EQ(box.itemText(51), "PAGE DOWN");
    EXPECT_EQ(box.itemData(51).toInt(), 34);
}

TEST_F(SettingsDialogsTest, LoadValuesShowsTheSavedHotkey) {
    struct Case {
        int modifiers;
        int virtualKey;
        QString shownKey;
        int keptKey;  // what the record holds after loading
    };
    // A key of 0 or below is replaced by 83, shown as "S", and that replacement is written back to
    // the record; 32 is kept but is not in the list, so "[None]" shows.
    const Case cases[] = {
        {3, 65, "A", 65}, {12, 123, "F12", 123}, {3, 0, "S", 83},
        {3, -5, "S", 83}, {3, 32, "[None]", 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.virtualKey);
        record.HotkeyModifiers = c.modifiers;
        record.HotkeyVirtualKey = c.virtualKey;
        auto dialog = NewSettings();
        // Each checkbox reflects its own bit of the modifiers; 12, for example, ticks Shift and
        // Win.
        EXPECT_EQ(Child<QCheckBox>(*dialog, "chkAlt")->isChecked(), (c.modifiers & 1) != 0);
        EXPECT_EQ(Child<QCheckBox>(*dialog, "chkControl")->isChecked(), (c.modifiers & 2) != 0);
        EXPECT_EQ(Child<QCheckBox>(*dialog, "chkShift")->isChecked(), (c.modifiers & 4) != 0);
        EXPECT_EQ(Child<QCheckBox>(*dialog, "chkWin")->isChecked(), (c.modifiers & 8) != 0);
        EXPECT_EQ(Child<QComboBox>(*dialog, "cmbKey")->currentText(), c.shownKey);
        EXPECT_EQ(record.HotkeyVirtualKey, c.keptKey);
    }
}

TEST_F(SettingsDialogsTest, LoadValuesShowsTheSearchOptionsAndTheLogOnStart) {
    record.Dockable = false;
    record.frmSearchAutoPaste = true;
    {
        auto dialog = NewSettings();
        EXPECT_FALSE(Child<QCheckBox>(*dialog, "chkDockable")->isChecked());
        EXPECT_TRUE(Child<QCheckBox>(*dialog, "chkAutoPaste")->isChecked());
        // With no autostart entry the first option, not starting, is chosen.
        EXPECT_TRUE(Child<QRadioButton>(*dialog, "optAutoStart0")->isChecked());
        EXPECT_EQ(dialog->windowTitle(), "Settings");
    }
    ASSERT_TRUE(SetAutostart(AutostartRoot::AllUsers, exe));
    // An all-users entry selects option 2; adding a current-user entry as well selects option 1,
    // so the user's entry wins when both name the program.
    EXPECT_TRUE(Child<QRadioButton>(*NewSettings(), "optAutoStart2")->isChecked());
    ASSERT_TRUE(SetAutostart(AutostartRoot::CurrentUser, exe));
    EXPECT_TRUE(Child<QRadioButton>(*NewSettings(), "optAutoStart1")->isChecked());
    // An entry for a program elsewhere is not ours.
    ASSERT_TRUE(SetAutostart(AutostartRoot::CurrentUser, "/usr/bin/other"));
    // Overwriting the user's entry with another program falls back to the all-users entry, which
    // still names ours.
    EXPECT_TRUE(Child<QRadioButton>(*NewSettings(), "optAutoStart2")->isChecked());
}

TEST_F(SettingsDialogsTest, OkWritesTheChosenLogOnStartAndRemovesTheOldOne) {
    struct Case {
        const char* name;
        bool currentBefore;
        bool allBefore;
        int choice;
        bool currentAfter;
        bool allAfter;
    };
    // choice is the suffix of the optAutoStart radio button: 0 no start, 1 current user, 2 all
    // users, as each case's before and after flags show.
    const Case cases[] = {
        {"none to current user", false, false, 1, true, false},
        {"current user to none", true, false, 0, false, false},
        {"none to all users", false, false, 2, false, true},
        {"current user to all users", true, false, 2, false, true},
        {"all users to current user", false, true, 1, true, false},
        // Only the first entry that names the program is cleared.
        {"both to none", true, true, 0, false, true},
    };
    const kvtest::TempHome& home = kvtest::TempHome::Current();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both entries are cleared first, so each case starts only from its own before flags.
        ASSERT_TRUE(ClearAutostart(AutostartRoot::CurrentUser));
        ASSERT_TRUE(ClearAutostart(AutostartRoot::AllUsers));
        if (c.currentBefore) {
            ASSERT_TRUE(SetAutostart(AutostartRoot::CurrentUser, exe));
        }
        if (c.allBefore) {
            ASSERT_TRUE(SetAutostart(AutostartRoot::AllUsers, exe));
        }
        auto dialog = NewSettings();
        dialog->show();
        Child<QRadioButton>(*dialog, QStringLiteral("optAutoStart%1").arg(c.choice).toLatin1())
            ->setChecked(true);
        ClickOk(*dialog);
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_EQ(IsAutostart(AutostartRoot::CurrentUser, exe), c.currentAfter);
        EXPECT_EQ(IsAutostart(AutostartRoot::AllUsers, exe), c.allAfter);
        // The entries are Korvalen.desktop under the autostart folder of ConfigHome for the
        // current user and of ConfigDirs for all users, and a file must exist exactly when
        // IsAutostart says so.
        EXPECT_EQ(QFile::exists(home.ConfigHome() + "/autostart/Korvalen.desktop"), c.currentAfter);
        EXPECT_EQ(QFile::exists(home.ConfigDirs() + "/autostart/Korvalen.desktop"), c.allAfter);
        EXPECT_TRUE(messages.empty());
    }
}

TEST_F(SettingsDialogsTest, AStartTurnedOffByTheDesktopShowsAsNotStartingUntilChosenAgain) {
    // What the desktop's session settings do: the user's entry stays, marked hidden.
    auto turnOffForThisUser = [this] {
        ASSERT_TRUE(SetAutostart(AutostartRoot::CurrentUser, exe));
        // Appending "Hidden=true" to the user's entry marks it turned off without removing it.
        QFile entry(AutostartFile(AutostartRoot::CurrentUser));
        ASSERT_TRUE(entry.open(QIODevice::Append));
        entry.write("Hidden=true\n");
    };
    turnOffForThisUser();
    // A hidden user entry reads as not starting.
    EXPECT_TRUE(Child<QRadioButton>(*NewSettings(), "optAutoStart0")->isChecked());
    // The user's hidden entry stands in for the all-users one of the same name.
    ASSERT_TRUE(SetAutostart(AutostartRoot::AllUsers, exe));
    turnOffForThisUser();
    auto dialog = NewSettings();
    EXPECT_TRUE(Child<QRadioButton>(*dialog, "optAutoStart0")->isChecked());

    dialog->show();
    // Choosing the current user rewrites the entry without the hidden line, so a new dialog reads
    // option 1.
    Child<QRadioButton>(*dialog, "optAutoStart1")->setChecked(true);
    ClickOk(*dialog);
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(IsAutostart(AutostartRoot::CurrentUser, exe));
    EXPECT_TRUE(Child<QRadioButton>(*NewSettings(), "optAutoStart1")->isChecked());
}

TEST_F(SettingsDialogsTest, RefusedAllUsersEntryIsReportedAndTheOldStartKept) {
    ASSERT_TRUE(SetAutostart(AutostartRoot::CurrentUser, exe));
    // A file where the folder should be makes the write fail even for root.
    ASSERT_TRUE(QDir().mkpath(kvtest::TempHome::Current().ConfigDirs()));
    // A plain file named autostart takes the place of the all-users folder.
    QFile blocker(kvtest::TempHome::Current().ConfigDirs() + "/autostart");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    auto dialog = NewSettings();
    dialog->show();
    Child<QCheckBox>(*dialog, "chkDockable")->setChecked(false);
    Child<QRadioButton>(*dialog, "optAutoStart2")->setChecked(true);
    ClickOk(*dialog);

    // Exactly one warning names the all-users target and the need for administrator rights, while
    // the current-user entry is kept.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].icon, QMessageBox::Warning);
    EXPECT_EQ(messages[0].title, "Korvalen - Err");
    EXPECT_TRUE(messages[0].text.contains("for all users")) << messages[0].text.toStdString();
    EXPECT_TRUE(messages[0].text.contains("administrator rights"));
    EXPECT_TRUE(IsAutostart(AutostartRoot::CurrentUser, exe));
    EXPECT_FALSE(IsAutostart(AutostartRoot::AllUsers, exe));
    // The other settings still took effect.
    EXPECT_FALSE(Saved().Dockable);
}

TEST_F(SettingsDialogsTest, OkRegistersTheNewHotkeyAndSavesEverything) {
    auto dialog = NewSettings();
    dialog->show();
    Choose(*dialog, 12, 123);
    Child<QCheckBox>(*dialog, "chkAutoPaste")->setChecked(true);
    ClickOk(*dialog);

    EXPECT_FALSE(dialog->isVisible());
    EXPECT_TRUE(messages.empty());
    // Id 1 now holds only Shift+Win+F12; the old Ctrl+Alt+A grab is replaced.
    EXPECT_EQ(backend.Grabs(), (std::map<int, Combination>{{1, {12, 123}}}));
    const SettingsRecord saved = Saved();
    EXPECT_TRUE(saved.HotkeyEnabled);
    EXPECT_EQ(saved.HotkeyModifiers, 12);
    EXPECT_EQ(saved.HotkeyVirtualKey, 123);
    EXPECT_TRUE(saved.frmSearchAutoPaste);
}

TEST_F(SettingsDialogsTest, TakenHotkeyIsReportedAndTheOldOneRegisteredAgain) {
    // Ctrl+Alt+B, 3 and 66, with 66 shown as "B" below, is held elsewhere before the dialog opens.
    backend.TakeByOtherProgram(3, 66);
    const QString before = store.ReadSettingsText();
    ASSERT_TRUE(SetAutostart(AutostartRoot::CurrentUser, exe));
    auto dialog = NewSettings();
    dialog->show();
    Choose(*dialog, 3, 66);
    Child<QCheckBox>(*dialog, "chkDockable")->setChecked(false);
    Child<QRadioButton>(*dialog, "optAutoStart0")->setChecked(true);
    ClickOk(*dialog);

    // A refused hotkey leaves the dialog open and stops the whole apply: the old grab is back,
    // record and store text are unchanged, and the chosen no-start option is not carried out.
    EXPECT_TRUE(dialog->isVisible());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].icon, QMessageBox::Warning);
    EXPECT_EQ(messages[0].title, "Korvalen - Err");
    EXPECT_EQ(messages[0].text, "The hotkey is already taken. Please select a new hotkey.");
    EXPECT_EQ(backend.Grabs(), (std::map<int, Combination>{{1, {3, 65}}}));
    EXPECT_EQ(record.HotkeyVirtualKey, 65);
    EXPECT_TRUE(record.Dockable);
    EXPECT_EQ(store.ReadSettingsText(), before);
    EXPECT_TRUE(IsAutostart(AutostartRoot::CurrentUser, exe));
    // The choices are still there for another try.
    EXPECT_EQ(Child<QComboBox>(*dialog, "cmbKey")->currentText(), "B");
}

TEST_F(SettingsDialogsTest, AFormerHotkeyTakenMeanwhileIsReportedLostToo) {
    // Another program grabs the saved combination once the dialog lets it go for the new one.
    backend.TakeByOtherProgram(3, 65);
    backend.TakeByOtherProgram(3, 66);
    auto dialog = NewSettings();
    dialog->show();
    Choose(*dialog, 3, 66);
    ClickOk(*dialog);

    // The message adds that the former combination is lost as well, and nothing is grabbed.
    EXPECT_TRUE(dialog->isVisible());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].text.startsWith("The hotkey is already taken."));
    EXPECT_TRUE(messages[0].text.contains("is no longer held either"))
        << messages[0].text.toStdString();
    EXPECT_TRUE(backend.Grabs().empty());
}

TEST_F(SettingsDialogsTest, TakenHotkeyWhileSwitchedOffRegistersNothing) {
    // The hotkey starts unregistered and switched off; clicking chkHotkey turns it on with the
    // taken Ctrl+Alt+A.
    ASSERT_TRUE(hotKey.DeleteHotkey(1));
    record.HotkeyEnabled = false;
    backend.TakeByOtherProgram(3, 65);
    auto dialog = NewSettings();
    Child<QCheckBox>(*dialog, "chkHotkey")->click();
    // ApplyValues returns false with one message and leaves the record switched off, so a refused
    // combination does not switch the hotkey on.
    EXPECT_FALSE(dialog->ApplyValues());
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_TRUE(backend.Grabs().empty());
    EXPECT_FALSE(record.HotkeyEnabled);
}

TEST_F(SettingsDialogsTest, SwitchingTheHotkeyOffDisablesItsControlsAndUnregistersIt) {
    record.HotkeyVirtualKey = 32;  // not offered: "[None]" stays selected
    auto dialog = NewSettings();
    dialog->show();
    const char* dependents[] = {"chkAlt", "chkControl", "chkShift", "chkWin", "cmbKey", "lblInfo0"};
    // These controls follow chkHotkey, enabled while it is checked.
    for (const char* name : dependents) EXPECT_TRUE(Child<QWidget>(*dialog, name)->isEnabled());
    Child<QCheckBox>(*dialog, "chkHotkey")->click();
    for (const char* name : dependents) EXPECT_FALSE(Child<QWidget>(*dialog, name)->isEnabled());
    ClickOk(*dialog);

    EXPECT_FALSE(dialog->isVisible());
    EXPECT_TRUE(backend.Grabs().empty());
    const SettingsRecord saved = Saved();
    EXPECT_FALSE(saved.HotkeyEnabled);
    // With the hotkey off the key saved is the code of the selected "[None]" item, 0, not the 32
    // that was loaded.
    EXPECT_EQ(saved.HotkeyVirtualKey, 0);
}

TEST_F(SettingsDialogsTest, CancelAndEscapeLeaveTheSettingsDialogWithoutChanges) {
    const QString before = store.ReadSettingsText();
    // Cancel and Escape are each tried on a fresh dialog after changing both the keys and the
    // start option.
    for (bool escape : {false, true}) {
        auto dialog = NewSettings();
        dialog->show();
        Choose(*dialog, 4, 90);
        Child<QRadioButton>(*dialog, "optAutoStart1")->setChecked(true);
        if (escape) {
            QTest::keyClick(dialog.get(), Qt::Key_Escape);
        } else {
            QTest::mouseClick(Child<QPushButton>(*dialog, "cmdCancel"), Qt::LeftButton);
        }
        EXPECT_FALSE(dialog->isVisible());
    }
    // Neither path wrote the store, changed the grab or made an autostart entry.
    EXPECT_EQ(store.ReadSettingsText(), before);
    EXPECT_EQ(backend.Grabs(), (std::map<int, Combination>{{1, {3, 65}}}));
    EXPECT_FALSE(IsAutostart(AutostartRoot::CurrentUser, exe));
}

TEST_F(SettingsDialogsTest, CaptionsUseTheLinuxDesktopsWords) {
    auto settings = NewSettings();
    auto hotkey = NewHotKeyDialog();
    EXPECT_EQ(Child<QGroupBox>(*settings, "fraStart")->title(), "Launch at Startup");
    for (QWidget* dialog :
         {static_cast<QWidget*>(settings.get()), static_cast<QWidget*>(hotkey.get())}) {
        // chkWin is captioned "&Super" in both dialogs, the ampersand marking its mnemonic letter.
        EXPECT_EQ(Child<QCheckBox>(*dialog, "chkWin")->text(), "&Super");
    }
}

// The two frames on the left are designed alike and stay alike however their texts grew them, at
// the desktop's font and at one half as large again; the hotkey frame stays clear of both.
TEST_F(SettingsDialogsTest, TheFramesDesignedAlikeAreAsWideAsEachOther) {
    for (const double scale : {1.0, 1.5}) {
        SCOPED_TRACE(scale);
        const kvtest::ScaledAppFont font(scale);
        auto settings = NewSettings();
        const QRect start = Child<QGroupBox>(*settings, "fraStart")->geometry();
        const QRect search = Child<QGroupBox>(*settings, "frafrmMain")->geometry();
        EXPECT_EQ(start.x(), search.x());
        EXPECT_EQ(start.width(), search.width());
        // geometry() is relative to the parent, so only frames placed directly on the dialog share
        // coordinates with the two compared frames.
        for (QGroupBox* frame : settings->findChildren<QGroupBox*>()) {
            if (frame->objectName() == "fraStart" || frame->objectName() == "frafrmMain" ||
                frame->parentWidget() != settings.get())
                continue;
            EXPECT_FALSE(frame->geometry().intersects(start)) << frame->objectName().toStdString();
            EXPECT_FALSE(frame->geometry().intersects(search)) << frame->objectName().toStdString();
        }
    }
}

class HotKeyDialogTest : public SettingsDialogsTest {
protected:
    // Releasing id 1 and marking Ctrl+Alt+A as held elsewhere reproduces start-up failing to
    // register the saved combination.
    void SetUp() override {
        SettingsDialogsTest::SetUp();
        // Start-up found Ctrl+Alt+A held by another program.
        ASSERT_TRUE(hotKey.DeleteHotkey(1));
        backend.TakeByOtherProgram(3, 65);
    }
};

TEST_F(HotKeyDialogTest, TellsThatTheHotkeyIsTakenAndShowsTheSavedOne) {
    auto dialog = NewHotKeyDialog();
    EXPECT_EQ(dialog->windowTitle(), "Select HotKey");
    EXPECT_EQ(Child<QLabel>(*dialog, "lblInfo1")->text(),
              "The default hotkey is already taken. Please select a new hotkey.");
    // With key grabs available the dialog names that mechanism and offers no GNOME button and no
    // radio buttons.
    EXPECT_EQ(Child<QLabel>(*dialog, "lblMechanism")->text(), "Hotkey through: X11 key grab");
    EXPECT_EQ(dialog->findChild<QPushButton*>("cmdGnomeShortcut"), nullptr);
    EXPECT_TRUE(Child<QCheckBox>(*dialog, "chkHotkey")->isChecked());
    // The saved key shows selected and can still be changed.
    EXPECT_EQ(Child<QComboBox>(*dialog, "cmbKey")->currentText(), "A");
    EXPECT_TRUE(Child<QComboBox>(*dialog, "cmbKey")->isEnabled());
    EXPECT_EQ(dialog->findChild<QRadioButton*>(), nullptr);
}

TEST_F(HotKeyDialogTest, CancelSwitchesTheHotkeyOffForGood) {
    auto dialog = NewHotKeyDialog();
    dialog->show();
    QTest::mouseClick(Child<QPushButton>(*dialog, "cmdCancel"), Qt::LeftButton);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_FALSE(record.HotkeyEnabled);
    EXPECT_FALSE(Saved().HotkeyEnabled);
    // Cancel here switches the hotkey off in both record and store; the stored text holds
    // "Enabled=0".
    EXPECT_TRUE(store.ReadSettingsText().contains("Enabled=0"));
    EXPECT_TRUE(backend.Grabs().empty());
}

TEST_F(HotKeyDialogTest, EscapeKeepsTheHotkeyOnSoTheNextStartAsksAgain) {
    // The store starts with the hotkey off while the record says on, so the check after opening
    // shows the dialog itself saved it on.
    record.HotkeyEnabled = false;
    ASSERT_TRUE(persistence.SaveSettings());
    record.HotkeyEnabled = true;
    auto dialog = NewHotKeyDialog();
    dialog->show();
    EXPECT_TRUE(Saved().HotkeyEnabled);  // opening saves it switched on
    Child<QCheckBox>(*dialog, "chkHotkey")->click();
    EXPECT_FALSE(Child<QComboBox>(*dialog, "cmbKey")->isEnabled());
    // Clicking chkHotkey only disables the controls; record and store stay on.
    EXPECT_TRUE(record.HotkeyEnabled);
    EXPECT_TRUE(Saved().HotkeyEnabled);
    QTest::keyClick(dialog.get(), Qt::Key_Escape);
    EXPECT_FALSE(dialog->isVisible());
    // Escape leaves it saved on and grabs nothing.
    EXPECT_TRUE(Saved().HotkeyEnabled);
    EXPECT_TRUE(backend.Grabs().empty());
}

TEST_F(HotKeyDialogTest, OkRegistersAFreeCombinationAndRefusesATakenOne) {
    auto dialog = NewHotKeyDialog();
    dialog->show();
    ClickOk(*dialog);  // still the taken Ctrl+Alt+A
    // Refused: the dialog stays open with one message and no grab.
    EXPECT_TRUE(dialog->isVisible());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "The hotkey is already taken. Please select a new hotkey.");
    EXPECT_TRUE(backend.Grabs().empty());

    // 6 is Control+Shift; this combination is free, so OK grabs it as id 1, closes and saves it.
    Choose(*dialog, 6, 75);
    ClickOk(*dialog);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(backend.Grabs(), (std::map<int, Combination>{{1, {6, 75}}}));
    const SettingsRecord saved = Saved();
    EXPECT_TRUE(saved.HotkeyEnabled);
    EXPECT_EQ(saved.HotkeyModifiers, 6);
    EXPECT_EQ(saved.HotkeyVirtualKey, 75);
}

// A desktop that lets no program register a hotkey: the dialog tells how to have the desktop
// run "korvalen --toggle" instead, and on GNOME adds that shortcut when the user agrees.
class CommandLineHotKeyDialogTest : public SettingsDialogsTest {
protected:
    void SetUp() override {
        SettingsDialogsTest::SetUp();
        ASSERT_TRUE(hotKey.DeleteHotkey(1));
        // Id 1 is released and the backend reports the command-line mechanism.
        backend.SetMechanism(HotkeyMechanism::kCommandLine);
        // The desktop variable is kept for TearDown, since the tests change it.
        desktop_ = qgetenv("XDG_CURRENT_DESKTOP");
        // gsettings on a key file in the test's config folder.
        qputenv("GSETTINGS_BACKEND", "keyfile");
    }
    // Restores the desktop variable and drops the keyfile setting.
    void TearDown() override {
        qputenv("XDG_CURRENT_DESKTOP", desktop_);
        qunsetenv("GSETTINGS_BACKEND");
    }

    // Hides the base factory: the question callback records each question's text and answers with
    // consent.
    std::unique_ptr<frmHotKey> NewHotKeyDialog(bool consent) {
        auto dialog = SettingsDialogsTest::NewHotKeyDialog();
        dialog->SetQuestion([this, consent](const QString&, const QString& text) {
            questions.push_back(text);
            return consent;
        });
        return dialog;
    }

    // Checks the stored record, not the in-memory one.
    void ExpectSavedHotkeyOn(int modifiers, int virtualKey) const {
        const SettingsRecord saved = Saved();
        EXPECT_TRUE(saved.HotkeyEnabled);
        EXPECT_EQ(saved.HotkeyModifiers, modifiers);
        EXPECT_EQ(saved.HotkeyVirtualKey, virtualKey);
    }

    QByteArray desktop_;
    QStringList questions;
};

TEST_F(CommandLineHotKeyDialogTest, TellsHowToBindTheCommandOnThisDesktopForTheChosenKeys) {
    struct Case {
        const char* desktop;
        const char* saved;   // guidance for the saved Ctrl+Alt+A
        const char* chosen;  // and for Super+F12
        bool gnomeButton;
    };
    // Each desktop gets its own binding syntax, first for the saved Ctrl+Alt+A and then, after
    // choosing 8 and 123, for Super+F12; "ubuntu:GNOME" counts as GNOME, the only one given the
    // shortcut button.
    const Case cases[] = {
        {"sway", "bindsym Ctrl+Mod1+a exec korvalen --toggle",
         "bindsym Mod4+F12 exec korvalen --toggle", false},
        {"Hyprland", "bind = CTRL ALT, a, exec, korvalen --toggle",
         "bind = SUPER, F12, exec, korvalen --toggle", false},
        {"ubuntu:GNOME",
         "Custom Shortcuts: add one with the command \"korvalen --toggle\" and "
         "the shortcut Ctrl+Alt+A",
         "the shortcut Super+F12", true},
        {"LXQt", "bind Ctrl+Alt+A to the command \"korvalen --toggle\"",
         "bind Super+F12 to the command", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.desktop);
        qputenv("XDG_CURRENT_DESKTOP", c.desktop);
        auto dialog = NewHotKeyDialog(false);
        auto* info = Child<QLabel>(*dialog, "lblInfo1");
        EXPECT_TRUE(info->text().contains(QString::fromUtf8(c.saved)))
            << info->text().toStdString();
        EXPECT_TRUE(Child<QLabel>(*dialog, "lblMechanism")->text().contains("korvalen --toggle"));
        EXPECT_EQ(dialog->findChild<QPushButton*>("cmdGnomeShortcut") != nullptr, c.gnomeButton);
        // The guidance follows the checkboxes and key list at once, without OK.
        Choose(*dialog, 8, 123);
        EXPECT_TRUE(info->text().contains(QString::fromUtf8(c.chosen)))
            << info->text().toStdString();
    }
}

// The guidance is longer than the design's notice, and longer again for other keys.
TEST_F(CommandLineHotKeyDialogTest, TheGuidanceShowsWholeOnEveryDesktopAndAtALargerFont) {
    for (const double scale : {1.0, 1.5}) {
        const kvtest::ScaledAppFont font(scale);
        for (const char* desktop : {"sway", "Hyprland", "GNOME", "LXQt"}) {
            SCOPED_TRACE(testing::Message() << desktop << " at " << scale);
            qputenv("XDG_CURRENT_DESKTOP", desktop);
            auto dialog = NewHotKeyDialog(false);
            dialog->show();
            QStringList problems = kvtest::TextProblems(dialog.get());
            EXPECT_TRUE(problems.isEmpty()) << problems.join('\n').toStdString();
            // 15 sets all four modifier bits, with F12: the longest combination tried.
            Choose(*dialog, 15, 123);
            problems = kvtest::TextProblems(dialog.get());
            EXPECT_TRUE(problems.isEmpty()) << problems.join('\n').toStdString();
        }
    }
}

TEST_F(CommandLineHotKeyDialogTest, OkSavesTheCombinationWithoutRegisteringOrComplaining) {
    qputenv("XDG_CURRENT_DESKTOP", "sway");
    auto dialog = NewHotKeyDialog(false);
    dialog->show();
    Choose(*dialog, 6, 75);
    ClickOk(*dialog);
    EXPECT_FALSE(dialog->isVisible());
    // With command-line binding, OK saves the combination and closes with no message and no grab.
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(backend.Grabs().empty());
    ExpectSavedHotkeyOn(6, 75);
}

TEST_F(CommandLineHotKeyDialogTest, TheGnomeButtonAddsTheShortcutOnlyWithConsent) {
    qputenv("XDG_CURRENT_DESKTOP", "GNOME");
    {
        // Declined: one question names the command and the current Ctrl+Alt+A, nothing is
        // installed and the dialog stays open.
        auto dialog = NewHotKeyDialog(false);
        dialog->show();
        QTest::mouseClick(Child<QPushButton>(*dialog, "cmdGnomeShortcut"), Qt::LeftButton);
        ASSERT_EQ(questions.size(), 1);
        EXPECT_TRUE(questions[0].contains("\"korvalen --toggle\" on Ctrl+Alt+A"));
        EXPECT_EQ(GnomeShortcutInstalled(), false);
        EXPECT_TRUE(dialog->isVisible());
    }
    // Accepted after choosing Super+F12: the shortcut is installed, the dialog closes with no
    // message, and the new combination is saved as on.
    auto dialog = NewHotKeyDialog(true);
    dialog->show();
    Choose(*dialog, 8, 123);
    QTest::mouseClick(Child<QPushButton>(*dialog, "cmdGnomeShortcut"), Qt::LeftButton);
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(GnomeShortcutInstalled(), true);
    EXPECT_FALSE(dialog->isVisible());
    ExpectSavedHotkeyOn(8, 123);
}

TEST_F(CommandLineHotKeyDialogTest, SwitchingTheHotkeyOffRemovesTheGnomeShortcut) {
    qputenv("XDG_CURRENT_DESKTOP", "GNOME");
    // Each pass first installs the shortcut in GNOME's notation for Ctrl+Alt+A, then switches the
    // hotkey off either by unchecking it in settings and pressing OK or by Cancel in the hotkey
    // dialog.
    for (bool fromSettings : {false, true}) {
        SCOPED_TRACE(fromSettings);
        QString error;
        ASSERT_TRUE(
            InstallGnomeShortcut({"Korvalen", "korvalen --toggle", "<Control><Alt>a"}, &error))
            << error.toStdString();
        record.HotkeyEnabled = true;
        if (fromSettings) {
            auto dialog = NewSettings();
            dialog->show();
            Child<QCheckBox>(*dialog, "chkHotkey")->click();
            ClickOk(*dialog);
        } else {
            auto dialog = NewHotKeyDialog(false);
            dialog->show();
            QTest::mouseClick(Child<QPushButton>(*dialog, "cmdCancel"), Qt::LeftButton);
        }
        // Both paths save the hotkey off and remove the shortcut without any message.
        EXPECT_FALSE(Saved().HotkeyEnabled);
        EXPECT_EQ(GnomeShortcutInstalled(), false);
        EXPECT_TRUE(messages.empty());
    }
}

}  // namespace
}  // namespace kv
