// Adds search engines the way a person does, in a real desktop session: the tray menu, the
// search manager's Add button, the capture browser driven with the real mouse and keyboard,
// then a search through the new engine from the hotkey's search strip.
#include "capture_driver.h"

#include "store/icon_conversions.h"

#include <QRegularExpression>

namespace kvtest {
namespace {

using CaptureE2eTest = CaptureDesktopTest;

TEST_F(CaptureE2eTest, AGetFormBecomesAnEngineThatSearchesAsTheSiteDoes) {
    server.SetPage("/find.html",
                   SitePage("<form action=\"/find\" method=\"get\">",
                            "<input type=\"hidden\" name=\"h1\" value=\"a b\">",
                            "<input type=\"hidden\" name=\"lang\" value=\"en&amp;fr\">"));
    StartAndWaitForTray();
    const QString manager = AddEngineFrom("/find.html");
    if (HasFailure()) return;

    const std::optional<kv::EngineRecord> engine = LastEngine();
    ASSERT_TRUE(engine.has_value());
    EXPECT_TRUE(engine->fields.data1.startsWith(Site("/find?h1=a+b&q=")))
        << engine->fields.data1.toStdString();
    EXPECT_FALSE(engine->fields.postMethod);
    // The site's declared icon, shrunk to the stored 16 x 16 picture.
    const QImage icon = kv::BlobToPicture(engine->fields.icon);
    EXPECT_EQ(icon.size(), QSize(16, 16));
    EXPECT_EQ(icon.pixel(8, 8) | 0xFF000000, kSiteIconColour);

    // Edit overwrites the same engine: its ID and its place in the list are kept.
    const int engines = EngineCount();
    EditByDoubleClickOnIcon(manager);
    if (HasFailure()) return;
    const std::optional<kv::EngineRecord> edited = LastEngine();
    ASSERT_TRUE(edited.has_value());
    EXPECT_EQ(EngineCount(), engines);
    EXPECT_EQ(edited->id, engine->id);
    EXPECT_EQ(edited->order, engine->order);
    EXPECT_EQ(edited->fields.data1, engine->fields.data1);

    ASSERT_FALSE(ActivateWindow("Search Manager").isEmpty());
    Xdotool({"key", "ctrl+q"});
    ASSERT_TRUE(WaitUntil([] { return VisibleWindow("Search Manager").isEmpty(); }, 10000));

    // The site's own form sends h1=a+b&q=red+fox&lang=en%26fr; the engine sends the same
    // fields in the same order, the words encoded as the form encodes them.
    EXPECT_EQ(SearchWithLastEngine("red fox"), Site("/find?h1=a+b&q=red+fox&lang=en%26fr"));
    Terminate();
}

TEST_F(CaptureE2eTest, APostFormBecomesAPageThatSendsTheSitesFields) {
    server.SetPage("/post.html",
                   SitePage("<form name=\"p\" action=\"/post?x=1&amp;y=2\" method=\"post\">",
                            "<input type=\"hidden\" name=\"sort\" value=\"date+desc\">",
                            "<input type=\"hidden\" name=\"a&amp;b\" value=\"%41 &lt;\">"));
    StartAndWaitForTray();
    AddEngineFrom("/post.html");
    if (HasFailure()) return;
    const std::optional<kv::EngineRecord> engine = LastEngine();
    ASSERT_TRUE(engine.has_value());
    EXPECT_TRUE(engine->fields.postMethod);
    ASSERT_FALSE(ActivateWindow("Search Manager").isEmpty());
    Xdotool({"key", "ctrl+q"});
    ASSERT_TRUE(WaitUntil([] { return VisibleWindow("Search Manager").isEmpty(); }, 10000));

    const QString received = SearchWithLastEngine("red & <fox>");
    ASSERT_TRUE(received.endsWith(".html")) << received.toStdString();
    const QString page = browser->CopiedPage(0);
    const QRegularExpression form(QStringLiteral("<form [^>]*action=\"([^\"]*)\"[^>]*>"));
    EXPECT_EQ(form.match(page).captured(1), Site("/post?x=1&amp;y=2")) << page.toStdString();
    EXPECT_TRUE(page.contains(QStringLiteral("method=\"post\""), Qt::CaseInsensitive));
    // The fields as the site's form holds them, in its order, the words in place of the
    // placeholder; everything written for an HTML attribute.
    const QRegularExpression input(
        QStringLiteral("<input name=\"([^\"]*)\"[^>]*value=\"([^\"]*)\""));
    QStringList fields;
    for (auto it = input.globalMatch(page); it.hasNext();) {
        const auto match = it.next();
        fields.append(match.captured(1) + "=" + match.captured(2));
    }
    EXPECT_EQ(fields,
              QStringList({"sort=date+desc", "q=red &amp; &lt;fox&gt;", "a&amp;b=%41 &lt;"}))
        << page.toStdString();
    Terminate();
}

}  // namespace
}  // namespace kvtest
