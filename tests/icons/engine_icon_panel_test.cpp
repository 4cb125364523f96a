/*
 * Drives EngineIconPanel through FakeIconView, which records everything the panel shows and
 * answers its file dialog. An IconWebServer, reached through ProxyScope, serves the example.test
 * addresses and logs each request. Each test loads a page, waits for WebIconLookupFinished, then
 * checks IconBlob, WebIconBlob, the status lines and the button states. When adding, the panel
 * takes a found web icon at once; when editing, it only offers it until TakeWebIcon. Navigation,
 * Reset, ClearIcon and SelectIconFile change the chosen icon as each test traces.
 */
#include "icons/engine_icon_panel.h"

#include "icon_fixtures.h"
#include "icon_web_server.h"
#include "icons/engine_icon_view.h"
#include "icons/icon_pictures.h"
#include "store/icon_conversions.h"
#include "support/qt_printers.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace kv {
namespace {

using kvtest::IconWebServer;
using kvtest::IsRedOverBlue;
using kvtest::RedOverBlue;

constexpr int kWaitMs = 60'000;

// Each override stores its argument in a public field, so tests can read what the panel last
// showed or asked.
class FakeIconView : public EngineIconView {
public:
    struct Message {
        QString title;
        QString text;
    };

    void ShowIcon(const QImage& picture) override { icon = picture; }
    void SetWebIconEnabled(bool enabled) override { webIconEnabled = enabled; }
    void SetClearIconEnabled(bool enabled) override { clearIconEnabled = enabled; }
    void ShowStatus(const QString& text) override { statuses.append(text); }
    QString ChooseFileToOpen(const QString& title, const QStringList& filters,
                             const QString& selectedFilter) override {
        dialogTitle = title;
        dialogFilters = filters;
        dialogSelectedFilter = selectedFilter;
        // Returns whatever the test put in fileToChoose; the empty string stands for a cancelled
        // dialog in the file selection test.
        return fileToChoose;
    }
    void ShowCriticalMessage(const QString& title, const QString& text) override {
        messages.append({title, text});
    }

    QImage icon;
    // Both flags start true, so a test expecting false sees that the panel itself switched the
    // button off.
    bool webIconEnabled = true;
    bool clearIconEnabled = true;
    QStringList statuses;
    QString fileToChoose;
    QString dialogTitle;
    QStringList dialogFilters;
    QString dialogSelectedFilter;
    QList<Message> messages;
};

class EngineIconPanelTest : public ::testing::Test {
protected:
    // Loads the page into the panel and waits for its web icon lookup to end.
    bool LoadPage(const QString& page, const QString& href = {}, const QString& base = {}) {
        // `href` and `base` are passed to the panel as the page's declared icon link and its base
        // address; when empty, the panel has no link to follow.
        return AwaitLookup(page, [&] { panel_.PageLoaded(QUrl(page), href, QUrl(base)); });
    }

    bool AwaitLookup(const QString& page, const std::function<void()>& load) {
        QSignalSpy finished(&panel_, &EngineIconPanel::WebIconLookupFinished);
        load();
        // The signal may already have fired inside load() (about:blank ends at once), so it only
        // waits when nothing has been caught yet.
        if (finished.isEmpty() && !finished.wait(kWaitMs)) {
            ADD_FAILURE() << "the lookup for " << page.toStdString() << " did not end";
            return false;
        }
        EXPECT_EQ(finished.size(), 1);
        // The first argument of WebIconLookupFinished tells whether a usable web icon was found.
        return finished.first().at(0).toBool();
    }

    void ServeFavicon(const QByteArray& bytes) {
        server_.Serve(QUrl("http://www.example.test/favicon.ico"), bytes);
    }

    // Leaves the icon of a successful page load, a green square, as the chosen icon, in add
    // mode.
    QString AddWithWebIcon() {
        // A green square differs from the red-over-blue pictures the tests check, so a later
        // red-over-blue icon can only come from the step under test.
        panel_.StartAdd();
        QImage green(32, 32, QImage::Format_RGB32);
        green.fill(Qt::green);
        ServeFavicon(kvtest::PictureFile(green, "png"));
        EXPECT_TRUE(LoadPage("http://www.example.test/"));
        EXPECT_FALSE(panel_.IconBlob().isEmpty());
        return panel_.IconBlob();
    }

    QString WriteFile(const QString& name, const QByteArray& bytes) {
        const QString path = QDir(folder_.path()).filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    IconWebServer server_;
    // Members are built in the order they are declared: the proxy needs the server, and panel_
    // comes last because it holds view_ and defaultPicture_.
    kvtest::ProxyScope proxy_{server_};
    QTemporaryDir folder_;
    FakeIconView view_;
    QImage defaultPicture_ = RedOverBlue(16);
    // defaultPicture_ is the picture the panel saves for an engine without an icon, as the last
    // test checks.
    EngineIconPanel panel_{view_, defaultPicture_};
};

// Each case serves a 32 × 32 picture, or 300 × 300 for the last BMP, and expects a 16 × 16 icon
// with red still above blue, so scaling and row order both show up in IsRedOverBlue.
TEST_F(EngineIconPanelTest, WebIconsOfEveryFormatBecome16By16TheRightWayUp) {
    const QImage picture = RedOverBlue(32);
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"ICO", kvtest::PictureFile(picture, "ico")},
        {"PNG", kvtest::PictureFile(picture, "png")},
        {"JPEG", kvtest::PictureFile(picture, "jpeg")},
        {"24-bit BMP, bottom-up", kvtest::BmpFile(picture, 24, false)},
        {"24-bit BMP, top-down", kvtest::BmpFile(picture, 24, true)},
        {"32-bit BMP, top-down", kvtest::BmpFile(picture, 32, true)},
        {"24-bit BMP larger than 256 pixels, top-down",
         kvtest::BmpFile(RedOverBlue(300), 24, true)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.bytes.isEmpty());
        // StartAdd each round puts the panel back into add mode, so the web icon is taken at once
        // as checked below.
        panel_.StartAdd();
        view_.statuses.clear();
        ServeFavicon(c.bytes);
        ASSERT_TRUE(LoadPage("http://www.example.test/"));

        const QImage icon = BlobToPicture(panel_.WebIconBlob());
        EXPECT_EQ(icon.size(), QSize(16, 16));
        EXPECT_TRUE(IsRedOverBlue(icon));
        EXPECT_EQ(view_.statuses, QStringList({"Downloading web icon...", "Web icon downloaded."}));
        EXPECT_TRUE(view_.webIconEnabled);
        // Adding: the web icon is taken at once.
        EXPECT_EQ(panel_.IconBlob(), panel_.WebIconBlob());
        EXPECT_TRUE(IsRedOverBlue(view_.icon));
        EXPECT_TRUE(view_.clearIconEnabled);
    }
}

// AddWithWebIcon first gives the panel an icon, so each case shows that a failed lookup also drops
// the icon taken before.
TEST_F(EngineIconPanelTest, AnUnusableWebIconLeavesTheNewEngineWithoutAnIcon) {
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"broken image", QByteArray("<html>not an icon</html>")},
        {"truncated PNG", kvtest::PictureFile(RedOverBlue(32), "png").left(40)},
        {"nothing served", QByteArray()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AddWithWebIcon();
        view_.statuses.clear();
        ServeFavicon(c.bytes);
        EXPECT_FALSE(LoadPage("http://www.example.test/"));

        EXPECT_EQ(view_.statuses, QStringList({"Downloading web icon...", "No web icon!"}));
        EXPECT_FALSE(view_.webIconEnabled);
        EXPECT_TRUE(panel_.WebIconBlob().isEmpty());
        EXPECT_TRUE(panel_.IconBlob().isEmpty());
        EXPECT_TRUE(view_.icon.isNull());
        EXPECT_FALSE(view_.clearIconEnabled);
    }
}

// Both addresses serve the same PNG; only the logged requests tell which one the panel asked for.
TEST_F(EngineIconPanelTest, LooksForTheDeclaredIconElseTheSitesFavicon) {
    const QByteArray icon = kvtest::PictureFile(RedOverBlue(16), "png");
    server_.Serve(QUrl("http://search.example.test/find/img/site.ico"), icon);
    server_.Serve(QUrl("http://www.example.test/favicon.ico"), icon);
    const struct {
        const char* name;
        QString page;
        QString href;
        QStringList requests;
    } cases[] = {
        {"relative href",
         "http://search.example.test/find/page.html",
         "img/site.ico",
         {"GET http://search.example.test/find/img/site.ico"}},
        {"no icon link on a host of three labels",
         "http://search.example.test/find",
         "",
         {"GET http://www.example.test/favicon.ico"}},
        {"https page: https first, then the plain address",
         "https://search.example.test/",
         "",
         {"CONNECT www.example.test:443", "GET http://www.example.test/favicon.ico"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Counts the requests made so far, so that only this load's requests are compared.
        const qsizetype before = server_.Requests().size();
        EXPECT_TRUE(LoadPage(c.page, c.href));
        EXPECT_EQ(server_.Requests().mid(before), c.requests);
    }
}

TEST_F(EngineIconPanelTest, ReadsTheIconLinkFromThePagesScriptResult) {
    server_.Serve(QUrl("http://cdn.example.test/static/fav.png"),
                  kvtest::PictureFile(RedOverBlue(16), "png"));
    // Gives the page's base and its links as [rel, href] pairs. The "SHORTCUT ICON" link, resolved
    // against the base, gives cdn.example.test/static/fav.png; the stylesheet is not fetched.
    const QVariantMap scriptResult{
        {"base", "http://cdn.example.test/static/"},
        {"links", QVariantList{QVariantList{"stylesheet", "site.css"},
                               QVariantList{"SHORTCUT ICON", "fav.png"}}}};
    EXPECT_TRUE(AwaitLookup("http://www.example.test/", [&] {
        panel_.PageLoadedWithLinks(QUrl("http://www.example.test/"), scriptResult);
    }));
    EXPECT_EQ(server_.Requests(), QStringList({"GET http://cdn.example.test/static/fav.png"}));
}

TEST_F(EngineIconPanelTest, APageWithoutAHostHasNoWebIcon) {
    AddWithWebIcon();
    view_.statuses.clear();
    // A page without a host gets only the "No web icon!" status, with no download started.
    EXPECT_FALSE(LoadPage("about:blank"));
    EXPECT_EQ(view_.statuses, QStringList({"No web icon!"}));
    EXPECT_FALSE(view_.webIconEnabled);
    EXPECT_TRUE(panel_.IconBlob().isEmpty());
}

TEST_F(EngineIconPanelTest, EditingKeepsTheStoredIconUntilAButtonChangesIt) {
    const QString stored = PictureToBlob(QImage(16, 16, QImage::Format_RGB32));
    // Edit mode shows the stored icon and keeps the web icon button off until a lookup succeeds.
    panel_.StartEdit(stored);
    EXPECT_EQ(panel_.IconBlob(), stored);
    EXPECT_FALSE(view_.icon.isNull());
    EXPECT_TRUE(view_.clearIconEnabled);
    EXPECT_FALSE(view_.webIconEnabled);

    ServeFavicon(kvtest::PictureFile(RedOverBlue(32), "png"));
    ASSERT_TRUE(LoadPage("http://www.example.test/"));
    EXPECT_EQ(panel_.IconBlob(), stored) << "a downloaded icon is only offered";
    EXPECT_TRUE(view_.webIconEnabled);

    // A new navigation switches the web icon button off but keeps the stored icon.
    panel_.NavigationStarted();
    EXPECT_EQ(panel_.IconBlob(), stored);
    EXPECT_FALSE(view_.webIconEnabled);
    ServeFavicon("broken");
    EXPECT_FALSE(LoadPage("http://www.example.test/"));
    EXPECT_EQ(panel_.IconBlob(), stored) << "a failed download leaves it too";
    panel_.TakeWebIcon();
    EXPECT_EQ(panel_.IconBlob(), stored) << "there is no web icon to take";

    ServeFavicon(kvtest::PictureFile(RedOverBlue(32), "png"));
    ASSERT_TRUE(LoadPage("http://www.example.test/"));
    panel_.TakeWebIcon();
    EXPECT_EQ(panel_.IconBlob(), panel_.WebIconBlob());
    EXPECT_TRUE(IsRedOverBlue(view_.icon));

    panel_.ClearIcon();
    EXPECT_TRUE(panel_.IconBlob().isEmpty());
    EXPECT_TRUE(view_.icon.isNull());
    EXPECT_FALSE(view_.clearIconEnabled);

    // Editing an engine with an empty stored icon leaves nothing to clear.
    panel_.StartEdit(QString());
    EXPECT_FALSE(view_.clearIconEnabled) << "an engine stored without an icon";
}

TEST_F(EngineIconPanelTest, NavigatingOrResettingWhileAddingDropsTheIcon) {
    // Runs the same checks after Reset and after NavigationStarted; both must forget the page's
    // icon.
    for (const bool reset : {false, true}) {
        SCOPED_TRACE(reset ? "reset" : "new navigation");
        AddWithWebIcon();
        if (reset) {
            panel_.Reset();
        } else {
            panel_.NavigationStarted();
        }
        EXPECT_TRUE(panel_.IconBlob().isEmpty());
        EXPECT_TRUE(panel_.WebIconBlob().isEmpty());
        EXPECT_TRUE(view_.icon.isNull());
        EXPECT_FALSE(view_.clearIconEnabled);
        EXPECT_FALSE(view_.webIconEnabled);
        panel_.TakeWebIcon();
        EXPECT_TRUE(panel_.IconBlob().isEmpty()) << "the old page's icon is gone";
    }
}

TEST_F(EngineIconPanelTest, SelectingAFileShrinksItOrSaysWhyNot) {
    const QString png48 = WriteFile("big.png", kvtest::PictureFile(RedOverBlue(48), "png"));
    const QString ico48 = WriteFile("big.ico", kvtest::PictureFile(RedOverBlue(48), "ico"));
    const QString pngNamedIco = WriteFile("png.ico", kvtest::PictureFile(RedOverBlue(48), "png"));
    const QString bmpTopDown = WriteFile("top.bmp", kvtest::BmpFile(RedOverBlue(20), 32, true));
    const QString textAsBmp = WriteFile("text.bmp", "This is not a picture.\n");
    const QString missing = QDir(folder_.path()).filePath("missing.gif");
    const FakeIconView::Message unsupported{"Korvalen -Error", "Unsupported image file format!"};
    const FakeIconView::Message unopenable{"Korvalen - Error", "Unable to open image file!"};

    const struct {
        const char* name;
        QString file;
        // iconAfter and iconKept are never both true; both false means the icon chosen before is
        // cleared.
        bool iconAfter;  // whether the engine then has the file's icon
        bool iconKept;   // whether the icon chosen before stays
        QList<FakeIconView::Message> messages;
    } cases[] = {
        {"48 x 48 PNG", png48, true, false, {}},
        {"48 x 48 ICO", ico48, true, false, {}},
        {"PNG named .ico", pngNamedIco, true, false, {}},
        {"top-down BMP", bmpTopDown, true, false, {}},
        {"text file named .bmp", textAsBmp, false, false, {unsupported}},
        {"a folder", folder_.path(), false, false, {unsupported}},
        {"missing file", missing, false, true, {unopenable}},
        {"dialog cancelled", "", false, true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString before = AddWithWebIcon();
        view_.messages.clear();
        view_.fileToChoose = c.file;
        // Each case starts from the green web icon. A missing file or a cancelled dialog keeps it;
        // a file that is not a picture, or a folder, clears it.
        panel_.SelectIconFile();

        ASSERT_EQ(view_.messages.size(), c.messages.size());
        for (qsizetype i = 0; i < c.messages.size(); ++i) {
            EXPECT_EQ(view_.messages.at(i).title, c.messages.at(i).title);
            EXPECT_EQ(view_.messages.at(i).text, c.messages.at(i).text);
        }
        if (c.iconAfter) {
            EXPECT_NE(panel_.IconBlob(), before);
            const QImage icon = BlobToPicture(panel_.IconBlob());
            EXPECT_EQ(icon.size(), QSize(16, 16));
            EXPECT_TRUE(IsRedOverBlue(icon));
            EXPECT_TRUE(IsRedOverBlue(view_.icon));
            EXPECT_TRUE(view_.clearIconEnabled);
        } else if (c.iconKept) {
            EXPECT_EQ(panel_.IconBlob(), before);
            EXPECT_TRUE(view_.clearIconEnabled);
        } else {
            EXPECT_TRUE(panel_.IconBlob().isEmpty());
            EXPECT_TRUE(view_.icon.isNull());
            EXPECT_FALSE(view_.clearIconEnabled);
        }
    }
    // These checks look at the dialog's last opening: its title, and a selected filter that is the
    // last one offered and names all five patterns.
    EXPECT_EQ(view_.dialogTitle, "Pick an icon ...");
    EXPECT_EQ(view_.dialogSelectedFilter, view_.dialogFilters.last());
    for (const char* pattern : {"*.ico", "*.bmp", "*.gif", "*.jpg", "*.png"}) {
        EXPECT_TRUE(view_.dialogSelectedFilter.contains(QLatin1String(pattern))) << pattern;
    }
}

// With no icon chosen, IconBlobToSave gives the 16 × 16 red-over-blue picture handed to the
// panel's constructor; once an icon is chosen, it gives that icon.
TEST_F(EngineIconPanelTest, AnEngineSavedWithoutAnIconGetsTheDefaultPicture) {
    panel_.StartAdd();
    const QImage saved = BlobToPicture(panel_.IconBlobToSave());
    EXPECT_EQ(saved.size(), QSize(16, 16));
    EXPECT_TRUE(IsRedOverBlue(saved));

    const QString chosen = AddWithWebIcon();
    EXPECT_EQ(panel_.IconBlobToSave(), chosen);
}

}  // namespace
}  // namespace kv
