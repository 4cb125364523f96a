/*
 * Exercises the local HTML pages a POST search leaves for the browser: where they are written, and
 * which files RemoveSearchPages deletes or leaves alone. Each dispatch test builds a
 * SearchDispatcher over an XdgBrowserLauncher, sends one POST search through DispatchPostSearch,
 * and reads the page path back from the FakeBrowser. It then expects RemoveSearchPages to return
 * the number of pages it deleted. TempHome supplies the runtime, temp and data folders, and some
 * tests change the environment or the temp folder before the dispatcher is built.
 */
#include "search/search_pages.h"

#include "platform/browser_launcher.h"
#include "search/search_dispatch.h"
#include "support/fake_browser.h"
#include "support/taken_temp_folder.h"
#include "support/temp_home.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace kv {
namespace {

using kvtest::TempHome;

// The form markup in DispatchPostSearch embeds this placeholder as the input's value, where the
// query words are meant to go.
const QString kPlaceholder = QString::fromLatin1(kQueryPlaceholder);

// A failed open fails the calling test with the path in the message, but ASSERT inside a void
// helper only returns from the helper, so the caller keeps running.
void WriteFile(const QString& path, const QByteArray& bytes = "keywords in clear") {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

// Opens a POST search with the normal 15 s delay and returns the page the browser was given.
QString DispatchPostSearch(SearchDispatcher& dispatcher, const kvtest::FakeBrowser& browser) {
    QString error;
    // A false result fails the test with the dispatcher's error text.
    EXPECT_TRUE(dispatcher.DispatchSearch(
        "<form action=\"https://search.example/\"><input value=\"" + kPlaceholder + "\"></form>",
        "secret words", true, &error))
        << error.toStdString();
    // Waits up to 10000 ms for the browser to receive one URL, and the empty check below keeps
    // first() off an empty list after a timeout.
    EXPECT_TRUE(browser.WaitForCount(1, 10000));
    // The browser is given a file URL, and toLocalFile turns it back into the page's path; the
    // result is empty if nothing arrived.
    return browser.Received().isEmpty() ? QString()
                                        : QUrl(browser.Received().first()).toLocalFile();
}

TEST(SearchPagesTest, PagesWaitingForTheirDeletionAreRemovedAtExit) {
    kvtest::FakeBrowser browser;
    XdgBrowserLauncher launcher;
    SearchDispatcher dispatcher(launcher);
    const QString page = DispatchPostSearch(dispatcher, browser);
    ASSERT_TRUE(QFileInfo::exists(page)) << page.toStdString();
    ASSERT_EQ(dispatcher.PendingPages(), 1);

    // The one page still waiting for its delayed deletion is removed now, so the count is 1 and
    // the file is gone.
    EXPECT_EQ(RemoveSearchPages(), 1);
    EXPECT_FALSE(QFileInfo::exists(page));
}

TEST(SearchPagesTest, LeftoversAreRemovedAndEverythingElseIsLeftAlone) {
    const QString folder = SearchPagesFolder();
    ASSERT_EQ(folder, TempHome::Current().RuntimeDir() + "/Korvalen");
    // Both names start with "$KV" and end in ".html" and sit straight in the pages folder, which
    // is what makes a file a leftover here.
    const QStringList leftovers = {"$KVa1b2c3.tmp.html", "$KVold.html"};
    for (const QString& name : leftovers) WriteFile(folder + "/" + name);

    const QString outside = TempHome::Current().Root() + "/$KVoutside.html";
    WriteFile(outside);
    // Each kept entry misses one condition: wrong suffix, no prefix, lower-case prefix, prefix not
    // at the start, a symlink rather than a file, or a folder.
    const QStringList kept = {"$KVstore.tmp", "page.html",    "$kvlower.html",
                              "x$KV.html",    "$KVlink.html", "$KVfolder.html"};
    WriteFile(folder + "/$KVstore.tmp");
    WriteFile(folder + "/page.html");
    WriteFile(folder + "/$kvlower.html");
    WriteFile(folder + "/x$KV.html");
    // The link's target lies outside the pages folder, and the last check shows that the target is
    // not deleted through the link.
    ASSERT_TRUE(QFile::link(outside, folder + "/$KVlink.html"));
    ASSERT_TRUE(QDir().mkpath(folder + "/$KVfolder.html"));
    QStringList expectedLeft = kept;
    if (::geteuid() == 0) {
        // Only root can plant another user's file in our folder, and must not remove it.
        WriteFile(folder + "/$KVtheirs.html");
        ASSERT_EQ(::chown(QFile::encodeName(folder + "/$KVtheirs.html").constData(), 65534, 65534),
                  0);
        expectedLeft.append("$KVtheirs.html");
    }

    // The count covers only the two leftovers, so entries left alone are not counted.
    EXPECT_EQ(RemoveSearchPages(), static_cast<int>(leftovers.size()));
    // System and Hidden widen the listing so every entry still in the folder takes part in the
    // comparison.
    QStringList left = QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::Hidden |
                                              QDir::NoDotAndDotDot);
    // Both lists are sorted so the comparison ignores order.
    left.sort();
    expectedLeft.sort();
    EXPECT_EQ(left, expectedLeft);
    EXPECT_TRUE(QFileInfo::exists(outside));
}

TEST(SearchPagesTest, WithoutRuntimeFolderPagesStayInAFolderOfTheUsersOwn) {
    ::unsetenv("XDG_RUNTIME_DIR");
    // With XDG_RUNTIME_DIR unset, the pages folder is expected at Korvalen-<euid>/Korvalen under
    // the temp folder; for euid 1000 that is TempDir/Korvalen-1000/Korvalen.
    const QString folder =
        TempHome::Current().TempDir() + QStringLiteral("/Korvalen-%1/Korvalen").arg(::geteuid());
    kvtest::FakeBrowser browser;
    XdgBrowserLauncher launcher;
    SearchDispatcher dispatcher(launcher);
    const QString page = DispatchPostSearch(dispatcher, browser);
    EXPECT_EQ(QFileInfo(page).absolutePath(), folder);
    // No "$KV" entry may sit straight in the shared temp folder, only inside the per-user
    // subfolder.
    EXPECT_TRUE(QDir(TempHome::Current().TempDir())
                    .entryList({QStringLiteral("$KV*")}, QDir::AllEntries | QDir::System)
                    .isEmpty());
    EXPECT_EQ(RemoveSearchPages(), 1);
    EXPECT_FALSE(QFileInfo::exists(page));
}

TEST(SearchPagesTest, AFolderNameTakenInTheTempFolderDoesNotStopPostSearches) {
    // With the per-user folder name in temp already taken, the page is expected under the runtime
    // folder in the data location instead.
    ASSERT_TRUE(kvtest::TakeOwnFolderInTemp(kvtest::StrongestTakeover()));
    kvtest::FakeBrowser browser;
    XdgBrowserLauncher launcher;
    SearchDispatcher dispatcher(launcher);
    const QString page = DispatchPostSearch(dispatcher, browser);
    ASSERT_TRUE(QFileInfo::exists(page)) << page.toStdString();
    const QString folder = QFileInfo(page).absolutePath();
    EXPECT_EQ(folder, kvtest::RuntimeFolderInData() + "/Korvalen");
    for (const QString& path : {folder, kvtest::RuntimeFolderInData()}) {
        // lstat reports a symlink as itself rather than its target; masking with 07777 keeps
        // permission and special bits, which must be exactly 0700 for both levels.
        struct stat info {};
        ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0700u) << path.toStdString();
        EXPECT_EQ(info.st_uid, ::geteuid());
    }
    EXPECT_EQ(RemoveSearchPages(), 1);
}

}  // namespace
}  // namespace kv
