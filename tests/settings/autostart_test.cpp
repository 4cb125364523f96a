#include "settings/autostart.h"

#include "support/temp_home.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace kv {
namespace {

using kvtest::TempHome;

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteEntry(AutostartRoot root, const QByteArray& content) {
    const QString path = AutostartFile(root);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

TEST(AutostartTest, FilesFollowTheXdgFolders) {
    EXPECT_EQ(AutostartFile(AutostartRoot::CurrentUser),
              TempHome::Current().ConfigHome() + "/autostart/Korvalen.desktop");
    const QString second = TempHome::Current().Root() + "/second";
    qputenv("XDG_CONFIG_DIRS", QFile::encodeName(TempHome::Current().ConfigDirs() + ":" + second));
    EXPECT_EQ(AutostartFile(AutostartRoot::AllUsers),
              TempHome::Current().ConfigDirs() + "/autostart/Korvalen.desktop");
}

TEST(AutostartTest, SetIsClearForEachRoot) {
    const QString exe = "/opt/korvalen/bin/korvalen";
    for (const AutostartRoot root : {AutostartRoot::CurrentUser, AutostartRoot::AllUsers}) {
        const AutostartRoot other = root == AutostartRoot::CurrentUser ? AutostartRoot::AllUsers
                                                                       : AutostartRoot::CurrentUser;
        EXPECT_FALSE(IsAutostart(root, exe));
        QString error;
        ASSERT_TRUE(SetAutostart(root, exe, &error)) << error.toStdString();
        EXPECT_TRUE(IsAutostart(root, exe));
        EXPECT_FALSE(IsAutostart(other, exe));

        const QByteArray text = ReadAll(AutostartFile(root));
        EXPECT_TRUE(text.startsWith("[Desktop Entry]\n")) << text.toStdString();
        for (const char* line :
             {"\nType=Application\n", "\nName=Korvalen\n", "\nExec=/opt/korvalen/bin/korvalen\n"}) {
            EXPECT_TRUE(text.contains(line)) << line << " missing from\n" << text.toStdString();
        }

        ASSERT_TRUE(ClearAutostart(root, &error)) << error.toStdString();
        EXPECT_FALSE(QFileInfo::exists(AutostartFile(root)));
        EXPECT_FALSE(IsAutostart(root, exe));
        EXPECT_TRUE(ClearAutostart(root));  // nothing left to clear
    }
}

TEST(AutostartTest, EntryOfAnotherFolderDoesNotNameUsAndIsReplaced) {
    const QString exe = "/opt/new/korvalen";
    WriteEntry(AutostartRoot::CurrentUser,
               "[Desktop Entry]\nType=Application\nName=Korvalen\nExec=/opt/old/korvalen\n");
    EXPECT_FALSE(IsAutostart(AutostartRoot::CurrentUser, exe));
    EXPECT_TRUE(IsAutostart(AutostartRoot::CurrentUser, "/opt/old/korvalen"));
    ASSERT_TRUE(SetAutostart(AutostartRoot::CurrentUser, exe));
    EXPECT_TRUE(IsAutostart(AutostartRoot::CurrentUser, exe));
    EXPECT_FALSE(IsAutostart(AutostartRoot::CurrentUser, "/opt/old/korvalen"));
}

TEST(AutostartTest, ProgramIsComparedWithoutCase) {
    WriteEntry(AutostartRoot::AllUsers,
               "[Desktop Entry]\nType=Application\nName=Korvalen\n"
               "Exec=/OPT/KORVALEN/KORVALEN --tray\n");
    EXPECT_TRUE(IsAutostart(AutostartRoot::AllUsers, "/opt/Korvalen/korvalen"));
    EXPECT_FALSE(IsAutostart(AutostartRoot::AllUsers, "/opt/Korvalen/korvalen2"));
}

TEST(AutostartTest, PathsWithReservedCharactersRoundTrip) {
    const QString paths[] = {
        "/home/a user/My Apps/korvalen",
        QString::fromUtf8("/home/ü/100% \"odd\" $dir\\`x`/korvalen"),
    };
    for (const QString& exe : paths) {
        ASSERT_TRUE(SetAutostart(AutostartRoot::CurrentUser, exe));
        EXPECT_TRUE(IsAutostart(AutostartRoot::CurrentUser, exe)) << exe.toStdString();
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
    QFile blocker(folder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QString error;
    EXPECT_FALSE(SetAutostart(AutostartRoot::AllUsers, "/opt/korvalen", &error));
    EXPECT_TRUE(error.contains("for all users")) << error.toStdString();
    EXPECT_FALSE(IsAutostart(AutostartRoot::AllUsers, "/opt/korvalen"));

    // An entry that cannot be removed is reported too.
    QDir().mkpath(AutostartFile(AutostartRoot::CurrentUser) + "/child");
    EXPECT_FALSE(ClearAutostart(AutostartRoot::CurrentUser, &error));
    EXPECT_TRUE(error.contains("for the current user")) << error.toStdString();
}

}  // namespace
}  // namespace kv
