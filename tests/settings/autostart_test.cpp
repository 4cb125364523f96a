/*
 * Covers the desktop autostart entry kept for each AutostartRoot: where its file lives under the
 * XDG config folders, and how SetAutostart, IsAutostart and ClearAutostart act on it. WriteEntry
 * plants hand-made entries so IsAutostart can be checked against content SetAutostart would not
 * write, and ReadAll inspects what SetAutostart wrote. Most tests run on both roots. One test
 * shows a hidden current-user entry masking the all-users entry until SetAutostart for all users
 * removes it.
 */
#include "settings/autostart.h"

#include "support/temp_home.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace kv {
namespace {

using kvtest::TempHome;

// A missing or unreadable file reads as empty bytes, so content checks fail instead of erroring.
QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteEntry(AutostartRoot root, const QByteArray& content) {
    const QString path = AutostartFile(root);
    // The autostart folder is created first, since a fresh config folder may not have it; Truncate
    // drops any older content.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

TEST(AutostartTest, FilesFollowTheXdgFolders) {
    EXPECT_EQ(AutostartFile(AutostartRoot::CurrentUser),
              TempHome::Current().ConfigHome() + "/autostart/Korvalen.desktop");
    // Only the first entry of XDG_CONFIG_DIRS is used for all users; the added second folder must
    // be ignored.
    const QString second = TempHome::Current().Root() + "/second";
    qputenv("XDG_CONFIG_DIRS", QFile::encodeName(TempHome::Current().ConfigDirs() + ":" + second));
    EXPECT_EQ(AutostartFile(AutostartRoot::AllUsers),
              TempHome::Current().ConfigDirs() + "/autostart/Korvalen.desktop");
}

TEST(AutostartTest, SetIsClearForEachRoot) {
    const QString exe = "/opt/korvalen/bin/korvalen";
    for (const AutostartRoot root : {AutostartRoot::CurrentUser, AutostartRoot::AllUsers}) {
        // An entry in one root must not make the other root report autostart.
        const AutostartRoot other = root == AutostartRoot::CurrentUser ? AutostartRoot::AllUsers
                                                                       : AutostartRoot::CurrentUser;
        EXPECT_FALSE(IsAutostart(root, exe));
        QString error;
        ASSERT_TRUE(SetAutostart(root, exe, &error)) << error.toStdString();
        EXPECT_TRUE(IsAutostart(root, exe));
        EXPECT_FALSE(IsAutostart(other, exe));

        // The file must start with the group header and hold the Type, Name and Exec lines each on
        // a line of its own.
        const QByteArray text = ReadAll(AutostartFile(root));
        EXPECT_TRUE(text.startsWith("[Desktop Entry]\n")) << text.toStdString();
        for (const char* line :
             {"\nType=Application\n", "\nName=Korvalen\n", "\nExec=/opt/korvalen/bin/korvalen\n"}) {
            EXPECT_TRUE(text.contains(line)) << line << " missing from\n" << text.toStdString();
        }

        ASSERT_TRUE(ClearAutostart(root, &error)) << error.toStdString();
        EXPECT_FALSE(QFileInfo::exists(AutostartFile(root)));
        EXPECT_FALSE(IsAutostart(root, exe));
        // Clearing an absent entry still succeeds, and the error argument may be left out.
        EXPECT_TRUE(ClearAutostart(root));  // nothing left to clear
    }
}

TEST(AutostartTest, EntryOfAnotherFolderDoesNotNameUsAndIsReplaced) {
    const QString exe = "/opt/new/korvalen";
    // An existing entry naming another path does not count as this program, and SetAutostart
    // overwrites it so only the new path matches.
    WriteEntry(AutostartRoot::CurrentUser,
               "[Desktop Entry]\nType=Application\nName=Korvalen\nExec=/opt/old/korvalen\n");
    EXPECT_FALSE(IsAutostart(AutostartRoot::CurrentUser, exe));
    EXPECT_TRUE(IsAutostart(AutostartRoot::CurrentUser, "/opt/old/korvalen"));
    ASSERT_TRUE(SetAutostart(AutostartRoot::CurrentUser, exe));
    EXPECT_TRUE(IsAutostart(AutostartRoot::CurrentUser, exe));
    EXPECT_FALSE(IsAutostart(AutostartRoot::CurrentUser, "/opt/old/korvalen"));
}

TEST(AutostartTest, OnlyAWholeCommandThatIsThisProgramNamesIt) {
    // The blank in the path means the Exec value must be quoted to name it.
    const QString exe = "/opt/My Apps/korvalen";
    const struct {
        const char* exec;
        bool namesUs;
    } cases[] = {
        {"\"/opt/My Apps/korvalen\"", true},
        {"\"/OPT/MY APPS/KORVALEN\"", true},  // compared without case
        {"  \"/opt/My Apps/korvalen\"  ", true},
        {"/opt/My\\sApps/korvalen", false},  // unquoted, the blank splits the command
        {"\"/opt/My Apps/korvalen\" --tray", false},
        {"\"/opt/My Apps/korvalen\" %U", false},
        {"\"/opt/My Apps/korvalen\" \"\"", false},
        {"env \"/opt/My Apps/korvalen\"", false},
        {"\"/opt/My Apps/korvalen2\"", false},
        {"\"/opt/My Apps/korvalen", false},  // unterminated quote
        {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.exec);
        // Each Exec text is checked in both roots, and the entry is cleared after each so the next
        // case starts clean.
        for (const AutostartRoot root : {AutostartRoot::CurrentUser, AutostartRoot::AllUsers}) {
            WriteEntry(root, QByteArray("[Desktop Entry]\nType=Application\nName=Korvalen\nExec=") +
                                 c.exec + "\n");
            // Only an Exec holding one quoted argument equal to the path, compared without case
            // and around surrounding blanks, names the program; extra arguments, field codes,
            // wrappers and broken quoting do not.
            EXPECT_EQ(IsAutostart(root, exe), c.namesUs);
            ASSERT_TRUE(ClearAutostart(root));
        }
    }
}

TEST(AutostartTest, AnEntryTurnedOffByTheDesktopDoesNotStartTheProgram) {
    const QString exe = "/opt/korvalen/korvalen";
    // Hidden=true makes IsAutostart false even though Exec matches.
    const QByteArray hidden =
        "[Desktop Entry]\nType=Application\nName=Korvalen\n"
        "Exec=/opt/korvalen/korvalen\nHidden=true\n";
    for (const AutostartRoot root : {AutostartRoot::CurrentUser, AutostartRoot::AllUsers}) {
        WriteEntry(root, hidden);
        EXPECT_FALSE(IsAutostart(root, exe));
        // Writing our own entry turns the start on again.
        ASSERT_TRUE(SetAutostart(root, exe));
        EXPECT_TRUE(IsAutostart(root, exe));
        EXPECT_FALSE(ReadAll(AutostartFile(root)).contains("Hidden"));
    }
}

TEST(AutostartTest, TheUsersTurnedOffEntryStandsInForTheAllUsersOne) {
    const QString exe = "/opt/korvalen/korvalen";
    ASSERT_TRUE(SetAutostart(AutostartRoot::AllUsers, exe));
    // What a desktop's session settings write to turn the all-users start off for one user.
    WriteEntry(AutostartRoot::CurrentUser,
               "[Desktop Entry]\nType=Application\nName=Korvalen\nExec=/opt/korvalen/korvalen\n"
               "Hidden=true\n");
    // A hidden current-user entry masks the all-users entry, so neither root reports autostart.
    EXPECT_FALSE(IsAutostart(AutostartRoot::AllUsers, exe));
    EXPECT_FALSE(IsAutostart(AutostartRoot::CurrentUser, exe));

    // Asking for the start for all users again takes the stand-in away.
    ASSERT_TRUE(SetAutostart(AutostartRoot::AllUsers, exe));
    EXPECT_TRUE(IsAutostart(AutostartRoot::AllUsers, exe));
    EXPECT_FALSE(QFileInfo::exists(AutostartFile(AutostartRoot::CurrentUser)));

    // A user's entry that is not turned off stays when the all-users one is written.
    ASSERT_TRUE(SetAutostart(AutostartRoot::CurrentUser, exe));
    // Here the current-user entry is not hidden, so writing the all-users entry leaves it in
    // place.
    ASSERT_TRUE(SetAutostart(AutostartRoot::AllUsers, exe));
    EXPECT_TRUE(IsAutostart(AutostartRoot::CurrentUser, exe));
    EXPECT_TRUE(IsAutostart(AutostartRoot::AllUsers, exe));
}

TEST(AutostartTest, PathsWithReservedCharactersRoundTrip) {
    // The second path holds a percent sign, quotes, a dollar sign, a backslash and backticks, all
    // characters the desktop entry Exec format treats specially.
    const QString paths[] = {
        "/home/a user/My Apps/korvalen",
        QString::fromUtf8("/home/ü/100% \"odd\" $dir\\`x`/korvalen"),
    };
    for (const QString& exe : paths) {
        ASSERT_TRUE(SetAutostart(AutostartRoot::CurrentUser, exe));
        EXPECT_TRUE(IsAutostart(AutostartRoot::CurrentUser, exe)) << exe.toStdString();
        // Matching is exact, so a path with one extra character is rejected.
        EXPECT_FALSE(IsAutostart(AutostartRoot::CurrentUser, exe + "x")) << exe.toStdString();
    }
    // Desktop entries need blanks quoted, or the path would split into arguments.
    ASSERT_TRUE(SetAutostart(AutostartRoot::CurrentUser, paths[0]));
    EXPECT_TRUE(ReadAll(AutostartFile(AutostartRoot::CurrentUser))
                    .contains("\nExec=\"/home/a user/My Apps/korvalen\"\n"));
}

TEST(AutostartTest, UnwritableFolderIsReported) {
    // A plain file where the autostart folder belongs stops even root.
    const QString folder = QFileInfo(AutostartFile(AutostartRoot::AllUsers)).absolutePath();
    // Opening the folder's path for writing creates a plain file there, so the autostart folder
    // cannot be made.
    QFile blocker(folder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QString error;
    EXPECT_FALSE(SetAutostart(AutostartRoot::AllUsers, "/opt/korvalen", &error));
    // The error text names which root failed.
    EXPECT_TRUE(error.contains("for all users")) << error.toStdString();
    EXPECT_FALSE(IsAutostart(AutostartRoot::AllUsers, "/opt/korvalen"));

    // An entry that cannot be removed is reported too.
    QDir().mkpath(AutostartFile(AutostartRoot::CurrentUser) + "/child");
    EXPECT_FALSE(ClearAutostart(AutostartRoot::CurrentUser, &error));
    EXPECT_TRUE(error.contains("for the current user")) << error.toStdString();
}

}  // namespace
}  // namespace kv
