#include "search/search_dispatch.h"

#include "platform/browser_launcher.h"
#include "support/fake_browser.h"
#include "support/post_pages.h"
#include "support/temp_home.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QUrl>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace kv {
namespace {

using kvtest::FakeBrowser;
using kvtest::TempHome;

// The placeholder as a QString, so templates can be built by concatenation.
const QString kPlaceholder = QString::fromLatin1(kQueryPlaceholder);

// Runs the event loop between checks so the dispatcher's timers and the fake browser's process
// signals fire. The condition is tested before the deadline, so a condition that already holds
// returns true at once; once the deadline passes it returns false.
bool WaitUntil(const std::function<bool()>& condition, int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
    return true;
}

// Sets an environment variable (or removes it) for one test.
class ScopedEnv {
public:
    ScopedEnv(const char* name, std::optional<QString> value) : name_(name) {
        // The old value is kept only when the variable was set, so the destructor can tell an
        // unset variable from an empty one.
        if (qEnvironmentVariableIsSet(name)) old_ = qEnvironmentVariable(name);
        if (value) {
            // encodeName turns the value into the local 8-bit encoding the environment uses.
            qputenv(name, QFile::encodeName(*value));
        } else {
            qunsetenv(name);
        }
    }
    ~ScopedEnv() {
        if (old_) {
            qputenv(name_, QFile::encodeName(*old_));
        } else {
            qunsetenv(name_);
        }
    }

private:
    // Not owned: the name must outlive this object, which the string literals used here do.
    const char* name_;
    std::optional<QString> old_;
};

// No mimeapps.list, no desktop entries, and neither xdg-open nor x-www-browser to fall back
// on: nothing can open a page.
struct NoBrowserAnywhere {
    // An empty folder under the temporary home. It is declared first, so it exists before dataDirs
    // and path are built from it.
    QString empty = [] {
        const QString dir = TempHome::Current().Root() + "/empty";
        QDir().mkpath(dir);
        return dir;
    }();
    ScopedEnv dataDirs{"XDG_DATA_DIRS", empty};
    ScopedEnv desktop{"XDG_CURRENT_DESKTOP", std::nullopt};
    // With PATH pointing at an empty folder, no fallback opener can be found.
    ScopedEnv path{"PATH", empty};
};

QString PagesFolder() {
    return TempHome::Current().RuntimeDir() + "/Korvalen";
}

QStringList TempPages() {
    // The pattern matches the names the dispatcher gives its pages, $KV at the start and .tmp.html
    // at the end, as checked in the POST test.
    return QDir(PagesFolder()).entryList({QStringLiteral("$KV*.tmp.html")}, QDir::Files);
}

// Even letters and digits are encoded, for example 'A' becomes %41, across the whole range 0x20 to
// 0x7E.
TEST(PercentEncodeTest, EveryPrintableAsciiCharacterBecomesThreeCharacters) {
    QString text;
    QString expected;
    for (int c = 0x20; c <= 0x7E; ++c) {
        text += QChar(c);
        expected += QString::asprintf("%%%02X", c);
    }
    EXPECT_EQ(PercentEncode(text), expected);
}

// Non-ASCII text is encoded as its UTF-8 bytes, each as %XX; the empty string stays empty.
TEST(PercentEncodeTest, Table) {
    const struct {
        const char* text;
        const char* encoded;
    } cases[] = {
        {"", ""},
        {" ", "%20"},
        {"A", "%41"},
        {"a b", "%61%20%62"},
        {"%", "%25"},
        {"\n", "%0A"},
        {"é", "%C3%A9"},
        {"ж", "%D0%B6"},
        {"日本", "%E6%97%A5%E6%9C%AC"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PercentEncode(QString::fromUtf8(c.text)), QString::fromLatin1(c.encoded))
            << c.text;
    }
}

// Engines captured on a legacy page send their keywords in that page's character set.
TEST(PercentEncodeTest, KeywordsGoInTheEnginesCharset) {
    // An empty or unknown charset falls back to UTF-8. A character the charset lacks becomes a
    // decimal reference whose bytes are then all encoded. For example, 日 is U+65E5 = 26085 and
    // becomes &#26085;, sent as %26%23%32%36%30%38%35%3B. 😀 is U+1F600 = 128512.
    const struct {
        const char* charset;
        const char* text;
        const char* encoded;
    } cases[] = {
        {"", "é", "%C3%A9"},
        {"windows-1251", "мир", "%EC%E8%F0"},
        {"windows-1252", "é", "%E9"},
        {"Shift_JIS", "日本", "%93%FA%96%7B"},
        {"EUC-KR", "한", "%C7%D1"},
        {"windows-1251", "日", "%26%23%32%36%30%38%35%3B"},
        // Outside the Basic Multilingual Plane: one reference for the pair of UTF-16 units,
        // and the character after it is its own.
        {"windows-1252", "a😀b", "%61%26%23%31%32%38%35%31%32%3B%62"},
        {"windows-1252", "😀😀", "%26%23%31%32%38%35%31%32%3B%26%23%31%32%38%35%31%32%3B"},
        {"windows-1252", "😀", "%26%23%31%32%38%35%31%32%3B"},
        {"no-such-charset", "é", "%C3%A9"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PercentEncode(QString::fromUtf8(c.text), c.charset),
                  QString::fromLatin1(c.encoded))
            << c.charset << " " << c.text;
    }
    // A high surrogate without its partner (text cut short) is a character the charset lacks;
    // the character after it is kept.
    const QString lone = QStringLiteral("a") + QChar(0xD83D) + QStringLiteral("b");
    // The lone high surrogate 0xD83D becomes a reference to 65533 (U+FFFD), not to its own value
    // 55357.
    EXPECT_EQ(PercentEncode(lone, "windows-1252"), "%61%26%23%36%35%35%33%33%3B%62");
    EXPECT_EQ(PercentEncode(QString(QChar(0xD83D)), "windows-1252"), "%26%23%36%35%35%33%33%3B");
}

// Only the five markup characters " & < > ' are escaped, so é and % pass through unchanged.
TEST(HtmlEscapeTest, EscapesMarkupCharactersOnly) {
    EXPECT_EQ(HtmlEscape(QString::fromUtf8("a\"b & <c> 'd' é%")),
              QString::fromUtf8("a&quot;b &amp; &lt;c&gt; &#39;d&#39; é%"));
}

// Each test gets a fresh fake browser, and a launcher that finds it through the temporary home.
class DispatchTest : public testing::Test {
protected:
    FakeBrowser browser_;
    XdgBrowserLauncher launcher_;
};

TEST_F(DispatchTest, GetPutsEncodedKeywordsIntoEveryPlaceholder) {
    SearchDispatcher dispatcher(launcher_);
    QString error;
    ASSERT_TRUE(dispatcher.DispatchSearch(
        "https://search.example/find?q=" + kPlaceholder + "&again=" + kPlaceholder,
        QString::fromUtf8("x & y=1+2é"), false, &error))
        << error.toStdString();
    ASSERT_TRUE(browser_.WaitForCount(1, 10000));
    // "x & y=1+2é" byte by byte: x %78, blank %20, & %26, = %3D, + %2B, é as UTF-8 %C3%A9. Both
    // placeholders get the same text.
    const QString encoded = "%78%20%26%20%79%3D%31%2B%32%C3%A9";
    EXPECT_EQ(browser_.Received(),
              QStringList{"https://search.example/find?q=" + encoded + "&again=" + encoded});
    // A GET search writes no page, so nothing is left pending or on disk.
    EXPECT_EQ(dispatcher.PendingPages(), 0);
    EXPECT_TRUE(TempPages().isEmpty());
}

TEST_F(DispatchTest, TemplateWithoutPlaceholderIsOpenedUnchanged) {
    SearchDispatcher dispatcher(launcher_);
    const QString address = "http://search.example/start?x=%41&y=~";
    // A template with no placeholder is passed on as it stands, so %41 and ~ are not encoded
    // again.
    ASSERT_TRUE(dispatcher.DispatchSearch(address, "words", false));
    ASSERT_TRUE(browser_.WaitForCount(1, 10000));
    EXPECT_EQ(browser_.Received(), QStringList{address});
}

TEST_F(DispatchTest, PostWritesEscapedKeywordsToAPageThatIsDeletedLater) {
    // A delay of 300 ms lets the page's deletion be seen within the test.
    SearchDispatcher dispatcher(launcher_, 300);
    const QString page =
        "<html><meta charset=\"windows-1252\"><body onload=\"f.submit()\">"
        "<form name=\"f\" method=\"post\" action=\"http://search.example/\">"
        "<input type=\"hidden\" name=\"q\" value=\"" +
        kPlaceholder + "\"><input name=\"k\" value=\"" + kPlaceholder + "\"></form></body></html>";
    QString error;
    ASSERT_TRUE(dispatcher.DispatchSearch(page, QString::fromUtf8("a\"b <&> 'é'"), true, &error))
        << error.toStdString();
    ASSERT_TRUE(browser_.WaitForCount(1, 10000));

    const QString target = browser_.Received().first();
    ASSERT_TRUE(target.startsWith("file://")) << target.toStdString();
    const QFileInfo pageFile(QUrl(target).toLocalFile());
    // The keywords stand in the page in clear: it lives in a folder of the user's own.
    EXPECT_EQ(pageFile.absolutePath(), PagesFolder());
    // The folder is readable, writable and searchable only by its owner, which is mode 0700.
    EXPECT_EQ(QFileInfo(PagesFolder()).permissions(),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                  QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
    EXPECT_TRUE(pageFile.fileName().startsWith("$KV")) << target.toStdString();
    EXPECT_TRUE(pageFile.fileName().endsWith(".tmp.html")) << target.toStdString();

    QString expected = page;
    // The keywords are HTML-escaped into each placeholder, while the page's meta charset is left
    // as it stands.
    expected.replace(kPlaceholder, QString::fromUtf8("a&quot;b &lt;&amp;&gt; &#39;é&#39;"));
    QFile copy(browser_.CopiedPageFile(0));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    // The file starts with a UTF-8 byte order mark, followed by the page in UTF-8.
    EXPECT_EQ(copy.readAll(), "\xEF\xBB\xBF" + expected.toUtf8());

    // The page stays pending until its delay runs out; then the file is removed and the count
    // drops.
    EXPECT_EQ(dispatcher.PendingPages(), 1);
    EXPECT_TRUE(WaitUntil([&] { return !QFileInfo::exists(pageFile.filePath()); }, 10000));
    EXPECT_EQ(dispatcher.PendingPages(), 0);
}

// Each page has its own timer: the first page is deleted about 2000 ms after the first search,
// while the second, sent 1000 ms later, still exists.
TEST_F(DispatchTest, EachPostPageIsDeletedAfterItsOwnDelay) {
    constexpr int kDelayMs = 2000;
    SearchDispatcher dispatcher(launcher_, kDelayMs);
    const QString page =
        "<form action=\"https://search.example/\"><input value=\"" + kPlaceholder + "\"></form>";

    QElapsedTimer sinceFirst;
    sinceFirst.start();
    ASSERT_TRUE(dispatcher.DispatchSearch(page, "first", true));
    ASSERT_TRUE(browser_.WaitForCount(1, 10000));
    // Half the delay later, the second search.
    WaitUntil([] { return false; }, kDelayMs / 2);
    ASSERT_TRUE(dispatcher.DispatchSearch(page, "second", true));
    ASSERT_TRUE(browser_.WaitForCount(2, 10000));
    EXPECT_EQ(dispatcher.PendingPages(), 2);

    const QString first = QUrl(browser_.Received().at(0)).toLocalFile();
    const QString second = QUrl(browser_.Received().at(1)).toLocalFile();
    ASSERT_NE(first, second);
    EXPECT_TRUE(browser_.CopiedPage(0).contains("first"));
    EXPECT_TRUE(browser_.CopiedPage(1).contains("second"));

    ASSERT_TRUE(WaitUntil([&] { return !QFileInfo::exists(first); }, 10000));
    // Coarse timers may fire up to 5 % early, never earlier.
    EXPECT_GE(sinceFirst.elapsed(), kDelayMs * 95 / 100);
    EXPECT_TRUE(QFileInfo::exists(second));
    EXPECT_EQ(dispatcher.PendingPages(), 1);
    EXPECT_TRUE(WaitUntil([&] { return !QFileInfo::exists(second); }, 10000));
    EXPECT_EQ(dispatcher.PendingPages(), 0);
}

TEST_F(DispatchTest, OpensMailAddressesAndLocalFiles) {
    SearchDispatcher dispatcher(launcher_);
    const QString file = TempHome::Current().Root() + QString::fromUtf8("/my page é.html");
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("<p>local</p>");
    out.close();

    // Mail addresses and local files go through OpenInBrowser, not through the web-only check that
    // GET searches get.
    ASSERT_TRUE(dispatcher.OpenInBrowser("mailto:someone@example.com?subject=Hi"));
    ASSERT_TRUE(browser_.WaitForCount(1, 10000));
    ASSERT_TRUE(dispatcher.OpenInBrowser(file));
    ASSERT_TRUE(browser_.WaitForCount(2, 10000));
    EXPECT_EQ(browser_.Received(),
              (QStringList{"mailto:someone@example.com?subject=Hi",
                           QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded)}));
    EXPECT_EQ(browser_.CopiedPage(1), "<p>local</p>");
}

TEST_F(DispatchTest, OnlyWebAddressesAreOpenedForGetSearches) {
    const struct {
        QString searchTemplate;
        bool opened;
    } cases[] = {
        {"ssh://host.example/" + kPlaceholder, false},
        {"smb://server.example/share/" + kPlaceholder, false},
        {"javascript:alert('" + kPlaceholder + "')", false},
        {"file:///etc/passwd?" + kPlaceholder, false},
        {"mailto:someone@example.com?subject=" + kPlaceholder, false},
        {"/usr/bin/xterm", false},
        {"--new-window " + kPlaceholder, false},
        {"www.example.com/find?q=" + kPlaceholder, false},
        {" https://search.example/?q=" + kPlaceholder, false},
        {"https:search.example/?q=" + kPlaceholder, false},
        {"http:///?q=" + kPlaceholder, false},
        {"", false},
        {"http://search.example/?q=" + kPlaceholder, true},
        {"HTTPS://Search.Example/find?q=" + kPlaceholder, true},
    };
    SearchDispatcher dispatcher(launcher_);
    QStringList expected;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.searchTemplate.toStdString());
        QString error;
        const QString address =
            QString(c.searchTemplate).replace(kPlaceholder, PercentEncode("ab"));
        EXPECT_EQ(dispatcher.DispatchSearch(c.searchTemplate, "ab", false, &error), c.opened);
        if (c.opened) {
            expected.append(address);
            EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        } else {
            // The refusal names the address after the keywords were put in.
            EXPECT_EQ(error,
                      "This search's address is not a web address (http or https) and was not "
                      "opened: " +
                          address);
        }
    }
    // Refused addresses never reach the browser, before or after the ones it was given.
    ASSERT_TRUE(browser_.WaitForCount(static_cast<int>(expected.size()), 10000));
    EXPECT_EQ(browser_.Received(), expected);
}

// A POST page sends its form on load: where to is checked as a GET address is.
TEST_F(DispatchTest, OnlyPagesThatPostToWebAddressesAreOpened) {
    // The form's action is checked like a GET address. A data: or javascript: action is refused,
    // as is an empty one, while &amp; inside an http action still passes.
    const struct {
        QString action;
        bool opened;
    } cases[] = {
        {"data:text/html,&lt;script&gt;alert(1)&lt;/script&gt;", false},
        {"javascript:alert(1)", false},
        {"file:///etc/passwd", false},
        {"", false},
        {"https://search.example/find?a=1&amp;b=2", true},
    };
    SearchDispatcher dispatcher(launcher_);
    int opened = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action.toStdString());
        const QString page = "<form method=\"post\" action=\"" + c.action +
                             "\"><input name=\"q\" value=\"" + kPlaceholder + "\"></form>";
        QString error;
        EXPECT_EQ(dispatcher.DispatchSearch(page, "ab", true, &error), c.opened);
        if (c.opened) {
            ++opened;
        } else {
            EXPECT_TRUE(
                error.startsWith("This search sends its form to an address that is not a "
                                 "web address (http or https)"))
                << error.toStdString();
        }
    }
    ASSERT_TRUE(browser_.WaitForCount(opened, 10000));
    EXPECT_EQ(browser_.Received().size(), opened);
    // Only accepted pages stay pending, so a refused POST leaves no page behind.
    EXPECT_EQ(dispatcher.PendingPages(), opened);
}

// Any form of a stored page may be the one sent: a harmless form first does not make it safe.
TEST_F(DispatchTest, APostPageIsOpenedOnlyWhenEveryFormGoesToTheWeb) {
    SearchDispatcher dispatcher(launcher_);
    int opened = 0;
    // Each shared case gives a page and, when it must be refused, the action that the error has to
    // name.
    for (const kvtest::PostPageCase& c : kvtest::PostPageCases()) {
        SCOPED_TRACE(c.what);
        QString error;
        EXPECT_EQ(dispatcher.DispatchSearch(c.page, "ab", true, &error), !c.refused);
        if (!c.refused) {
            ++opened;
            continue;
        }
        EXPECT_EQ(error,
                  "This search sends its form to an address that is not a web address (http or "
                  "https) and was not opened: " +
                      *c.refused);
    }
    ASSERT_TRUE(browser_.WaitForCount(opened, 10000));
    EXPECT_EQ(browser_.Received().size(), opened);
    EXPECT_EQ(dispatcher.PendingPages(), opened);
}

TEST(BrowserLaunchTest, FieldCodesOfTheDesktopEntryAreExpanded) {
    // The Exec line uses the field codes %c, %i, %k, %% and %d, and ends with %f for the file.
    FakeBrowser browser(R"(--name=%c %i %k "quoted %% arg" %d %f)");
    XdgBrowserLauncher launcher;
    SearchDispatcher dispatcher(launcher);
    const QString file = TempHome::Current().Root() + "/page.html";
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.close();
    QString error;
    ASSERT_TRUE(dispatcher.OpenInBrowser(file, &error)) << error.toStdString();
    ASSERT_TRUE(browser.WaitForCount(6, 10000));
    // %c becomes the entry's name and %i becomes two arguments, --icon and the icon. %k becomes
    // the entry's path, the quoted text stays one argument with %% turned into %, %d yields
    // nothing and %f the local path. That makes six arguments.
    EXPECT_EQ(browser.Received(), (QStringList{"--name=Test Browser", "--icon", "kvtest-icon",
                                               browser.DesktopFile(), "quoted % arg", file}));
}

TEST(BrowserLaunchTest, LaterCandidatesAndAddedAssociationsAreUsed) {
    FakeBrowser browser;
    XdgBrowserLauncher launcher;
    const QString mimeApps = TempHome::Current().ConfigHome() + "/mimeapps.list";
    const struct {
        const char* name;
        const char* content;
    } cases[] = {
        {"missing entry first",
         "[Default Applications]\nx-scheme-handler/https=gone.desktop;kvtest-browser.desktop;\n"},
        {"added association",
         "[Added Associations]\nX-Scheme-Handler/HTTPS=kvtest-browser.desktop;\n"},
    };
    int expectedCount = 0;
    for (const auto& c : cases) {
        QFile file(mimeApps);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.content);
        file.close();
        QString error;
        EXPECT_TRUE(launcher.Open("https://example.com/", &error))
            << c.name << ": " << error.toStdString();
        // Each case must start the browser once more, so the expected count grows by one per case.
        EXPECT_TRUE(browser.WaitForCount(++expectedCount, 10000)) << c.name;
    }
}

TEST(BrowserLaunchTest, NoBrowserAtAllIsReportedAndThePostPageRemoved) {
    NoBrowserAnywhere noBrowser;
    XdgBrowserLauncher launcher;
    SearchDispatcher dispatcher(launcher);
    QString error;
    // With no browser anywhere, a GET search fails with this exact message.
    EXPECT_FALSE(
        dispatcher.DispatchSearch("https://search.example/?q=" + kPlaceholder, "x", false, &error));
    EXPECT_EQ(error, "No default web browser is set.");

    error.clear();
    // A POST search fails the same way, and the page it wrote is removed rather than left pending.
    EXPECT_FALSE(dispatcher.DispatchSearch(
        "<form action=\"https://search.example/\"><input value=\"" + kPlaceholder + "\"></form>",
        "x", true, &error));
    EXPECT_EQ(error, "No default web browser is set.");
    EXPECT_EQ(dispatcher.PendingPages(), 0);
    EXPECT_TRUE(TempPages().isEmpty());
}

TEST(BrowserLaunchTest, ADefaultBrowserThatCannotStartIsReported) {
    FakeBrowser browser;
    QFile entry(browser.DesktopFile());
    ASSERT_TRUE(entry.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The default entry now points at a program that does not exist.
    entry.write("[Desktop Entry]\nType=Application\nName=Gone\nExec=/nonexistent/browser %u\n");
    entry.close();
    XdgBrowserLauncher launcher;
    QString error;
    EXPECT_FALSE(launcher.Open("https://example.com/", &error));
    // The error names the program from Exec, without its %u.
    EXPECT_EQ(error, "Could not start /nonexistent/browser.");
}

}  // namespace
}  // namespace kv
