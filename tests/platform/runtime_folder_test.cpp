/*
 * Checks where per-user runtime files go. PrivateFolder makes a folder, or narrows one, to mode
 * 0700 for this user, and refuses links, plain files, missing parents and other users' folders.
 * RuntimeFolder uses XDG_RUNTIME_DIR, or else an own folder in the temp folder, and moves to a
 * private folder in the data folder when another user has taken that temp name. The
 * single-instance lock follows that folder, so two users do not block each other. Checks that hand
 * files to another user run only as root.
 */
#include "platform/paths.h"
#include "platform/private_folder.h"
#include "platform/single_instance.h"
#include "support/taken_temp_folder.h"
#include "support/temp_home.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace kv {
namespace {

using kvtest::OwnFolderInTemp;
using kvtest::RuntimeFolderInData;
using kvtest::TempHome;

// Stands for another account on the machine; only root can hand files to it.
constexpr uid_t kOtherUser = 65534;

// Only root can give files to another user, so the parts that need this are skipped otherwise.
bool CanActAsAnotherUser() {
    return ::geteuid() == 0;
}

void GiveToOtherUser(const QString& path) {
    // lchown changes the entry itself, so a link is handed over without touching its target.
    ASSERT_EQ(::lchown(QFile::encodeName(path).constData(), kOtherUser, kOtherUser), 0);
}

mode_t Mode(const QString& path) {
    struct stat info {};
    // lstat reports a link's own mode rather than its target's; a missing path gives 0, which
    // matches no expected mode.
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0) return 0;
    // The mask drops the file-type bits and keeps the permission, setuid, setgid and sticky bits.
    return info.st_mode & 07777;
}

TEST(PrivateFolderTest, IsMadeOrNarrowedToThisUserAlone) {
    const QString parent = TempHome::Current().Root();
    const QString made = PrivateFolder(parent, "made");
    EXPECT_EQ(made, parent + "/made");
    EXPECT_EQ(Mode(made), 0700u);

    ASSERT_TRUE(QDir().mkpath(parent + "/open"));
    ASSERT_EQ(::chmod(QFile::encodeName(parent + "/open").constData(), 0777), 0);
    // An existing folder of ours is reused, but its 0777 is narrowed to 0700.
    EXPECT_EQ(PrivateFolder(parent, "open"), parent + "/open");
    EXPECT_EQ(Mode(parent + "/open"), 0700u);
}

TEST(PrivateFolderTest, RefusesWhatSomeoneElseCouldHavePutThere) {
    const QString parent = TempHome::Current().Root();
    const QString target = parent + "/target";
    ASSERT_TRUE(QDir().mkpath(target));
    ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0755), 0);
    ASSERT_TRUE(QFile::link(target, parent + "/link"));
    QFile plain(parent + "/plain");
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();

    EXPECT_EQ(PrivateFolder(parent, "link"), QString());
    EXPECT_EQ(Mode(target), 0755u);  // the link's target is not touched
    EXPECT_EQ(PrivateFolder(parent, "plain"), QString());
    // A missing parent is not created, and the answer is an empty string.
    EXPECT_EQ(PrivateFolder(parent + "/missing/deeper", "x"), QString());

    if (CanActAsAnotherUser()) {
        ASSERT_TRUE(QDir().mkpath(parent + "/theirs"));
        GiveToOtherUser(parent + "/theirs");
        // A folder owned by another user is refused whatever its mode.
        EXPECT_EQ(PrivateFolder(parent, "theirs"), QString());
    }
}

TEST(RuntimeFolderTest, IsTheSessionsFolderOrAFolderOfThisUsersOwn) {
    EXPECT_EQ(RuntimeFolder(), TempHome::Current().RuntimeDir());

    ::unsetenv("XDG_RUNTIME_DIR");
    // Without the variable, this user's own folder in the temp folder is used and made 0700.
    EXPECT_EQ(RuntimeFolder(), OwnFolderInTemp());
    EXPECT_EQ(Mode(OwnFolderInTemp()), 0700u);

    if (CanActAsAnotherUser()) {
        // Carried over by su or sudo -E: the folder belongs to the user we came from.
        const QString theirs = TempHome::Current().Root() + "/their-runtime";
        ASSERT_TRUE(QDir().mkpath(theirs));
        ASSERT_EQ(::chmod(QFile::encodeName(theirs).constData(), 0700), 0);
        GiveToOtherUser(theirs);
        ::setenv("XDG_RUNTIME_DIR", QFile::encodeName(theirs).constData(), 1);
        // A runtime folder that belongs to another user is ignored, even though the variable names
        // it.
        EXPECT_EQ(RuntimeFolder(), OwnFolderInTemp());
    }
}

TEST(RuntimeFolderTest, ANameTakenInTheTempFolderGivesWayToAPrivateFolderInTheDataFolder) {
    // Every way another user can take the name in the temp folder has to send us to the data
    // folder.
    for (const kvtest::Takeover how : kvtest::PossibleTakeovers()) {
        SCOPED_TRACE(static_cast<int>(how));
        ASSERT_TRUE(kvtest::TakeOwnFolderInTemp(how));
        EXPECT_EQ(RuntimeFolder(), RuntimeFolderInData());
        EXPECT_EQ(Mode(RuntimeFolderInData()), 0700u);
        // What someone else made is left as it was.
        EXPECT_EQ(Mode(OwnFolderInTemp()), 0777u);
        // The takeover may be a file or a folder, so both removals are tried to clear it for the
        // next case.
        ASSERT_TRUE(QFile::remove(OwnFolderInTemp()) || QDir().rmdir(OwnFolderInTemp()));
    }
}

TEST(SingleInstanceTest, WithoutRuntimeFolderTheLockIsStillPerUser) {
    ::unsetenv("XDG_RUNTIME_DIR");
    const QString path = SingleInstance::DefaultLockPath();
    // The lock lives in this user's own folder, not directly in the shared temp folder.
    EXPECT_EQ(path, OwnFolderInTemp() + "/Korvalen.lock");

    SingleInstance first(path);
    ASSERT_TRUE(first.TryAcquire());
    SingleInstance second(SingleInstance::DefaultLockPath());
    // A second instance of the same user, on the same path, is refused.
    EXPECT_FALSE(second.TryAcquire());
}

TEST(SingleInstanceTest, AnotherUsersProgramInTheSharedTempFolderDoesNotStopUs) {
    if (!CanActAsAnotherUser()) GTEST_SKIP() << "needs root to stand in for another user";
    ::unsetenv("XDG_RUNTIME_DIR");
    const QString temp = TempHome::Current().TempDir();
    // Another user's running program holds a lock under the one name all users once shared.
    QLockFile theirs(temp + "/Korvalen.lock");
    ASSERT_TRUE(theirs.tryLock(0));
    // The other user's lock uses the name that sits directly in the temp folder; ours lives in our
    // own folder, so the two never meet.
    GiveToOtherUser(temp + "/Korvalen.lock");

    SingleInstance ours(SingleInstance::DefaultLockPath());
    EXPECT_TRUE(ours.TryAcquire());
}

TEST(SingleInstanceTest, AFolderTakenByAnotherUserMovesTheLockToOurDataFolder) {
    // After the strongest takeover, the lock as well as the runtime folder moves to the data
    // folder.
    ASSERT_TRUE(kvtest::TakeOwnFolderInTemp(kvtest::StrongestTakeover()));
    EXPECT_EQ(SingleInstance::DefaultLockPath(), RuntimeFolderInData() + "/Korvalen.lock");
    SingleInstance first(SingleInstance::DefaultLockPath());
    ASSERT_TRUE(first.TryAcquire());
    SingleInstance second(SingleInstance::DefaultLockPath());
    EXPECT_FALSE(second.TryAcquire());
}

TEST(SingleInstanceTest, ALockThatCannotBeMadeIsNoOtherInstance) {
    const QString file = TempHome::Current().Root() + "/plain";
    QFile plain(file);
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    SingleInstance instance(file + "/Korvalen.lock");
    // The lock path runs through a plain file, so no lock can be made; TryAcquire still succeeds,
    // because a lock that cannot be made does not count as another instance running.
    EXPECT_TRUE(instance.TryAcquire());
}

}  // namespace
}  // namespace kv
