#include "capture_browser_fixture.h"

#include "search/search_dispatch.h"
#include "search/search_template.h"
#include "store/property_bag.h"

namespace kv {
namespace {

// A page with a field of its own and two frames at fixed places: one from the same site with a
// GET form, one from another site with a POST form. Each frame's own script answers the top
// page's questions about its fields and posts what it is asked to post, as any page may.
const QByteArray kFieldStyle =
    "position:absolute;left:10px;top:10px;width:200px;height:30px;border:3px dotted green";
const QByteArray kFramesPage =
    "<html><head><title>Framed</title><style>body{margin:0} iframe{position:absolute;left:0;"
    "width:400px;height:80px;border:0}</style><script>window.answers = {}; window.seen = [];"
    "addEventListener('message', (e) => seen.push(JSON.stringify(e.data)));"
    "addEventListener('message', (e) => { if (e.data && e.data.probe) answers[e.data.probe] = "
    "e.data; });</script></head><body>"
    "<form name=\"t\" action=\"/top\"><input type=\"text\" id=\"top\" name=\"top\" style=\"" +
    kFieldStyle +
    "\"></form>"
    "<iframe id=\"same\" src=\"/inner-get.html\" style=\"top:100px\"></iframe>"
    "<iframe id=\"cross\" src=\"http://www.other-site.example/inner-post.html\" "
    "style=\"top:200px\"></iframe></body></html>";
QByteArray InnerPage(const QByteArray& form) {
    return "<html><head><style>body{margin:0}</style><script>"
           "addEventListener('message', (e) => {"
           "  if (e.data && e.data.ask) { const el = document.getElementById(e.data.id);"
           "    parent.postMessage({probe: e.data.ask, colour: getComputedStyle(el)"
           ".borderTopColor, value: el.value}, '*'); }"
           "  if (e.data && e.data.set) document.getElementById(e.data.set).value = e.data.value;"
           "  if (e.data && e.data.forge) top.postMessage(e.data.forge, '*'); });"
           "</script></head><body>" +
           form + "</body></html>";
}
const QByteArray kInnerGet = InnerPage(
    "<form name=\"g\" action=\"/find\" method=\"get\"><input type=\"hidden\" name=\"h\" "
    "value=\"1\"><input type=\"text\" id=\"q\" name=\"q\" style=\"" +
    kFieldStyle +
    "\"><input type=\"text\" id=\"other\" name=\"other\" value=\"a\" "
    "style=\"position:absolute;top:50px\"></form>");
const QByteArray kInnerPost = InnerPage(
    "<form name=\"p\" action=\"/search\" method=\"post\"><input type=\"text\" id=\"q\" "
    "name=\"q\" style=\"" +
    kFieldStyle +
    "\"><input type=\"text\" id=\"other\" name=\"other\" value=\"a\" "
    "style=\"position:absolute;top:50px\"></form>");

class FramedCaptureTest : public CaptureBrowserTest {
protected:
    void OpenFrames() {
        Server().SetPage("/frames.html", kFramesPage);
        Server().SetPage("/inner-get.html", kInnerGet);
        Server().SetPage("/inner-post.html", kInnerPost);
        Open(Site("/frames.html"));
    }
    // The middle of the field in a frame: both sit at fixed places.
    QPoint FieldIn(const QString& frame) {
        const QPoint corner = CentreOf("#" + frame) - QPoint(200, 40);
        return corner + QPoint(110, 25);
    }
    void MoveInto(const QString& frame) { QTest::mouseMove(Surface(), FieldIn(frame)); }
    void ClickIn(const QString& frame) {
        const QPoint at = FieldIn(frame);
        QTest::mouseMove(Surface(), at);
        QTest::mouseClick(Surface(), Qt::LeftButton, {}, at);
    }
    // Asks the frame's own script about one of its fields: {colour, value}.
    QVariantMap Ask(const QString& frame, const QString& id = "q") {
        const QString key = frame + "-" + id + "-" + QString::number(++asked_);
        RunJs(Page(), QStringLiteral("document.getElementById('%1').contentWindow.postMessage("
                                     "{ask: '%2', id: '%3'}, '*')")
                          .arg(frame, key, id));
        QVariantMap answer;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                answer = RunJs(Page(), QStringLiteral("answers['%1'] || null").arg(key)).toMap();
                return !answer.isEmpty();
            },
            kWaitMs))
            << key.toStdString();
        return answer;
    }
    // Chooses the field in the frame and presses OK; waits until the capture has ended.
    void CaptureIn(const QString& frame) {
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                ClickIn(frame);
                return Ask(frame).value("colour").toString() == kRed;
            },
            kWaitMs));
        ASSERT_TRUE(QTest::qWaitFor([&] { return window_->cmdOk()->isEnabled(); }, kWaitMs));
        QTest::mouseClick(window_->cmdOk(), Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return window_->CaptureMode() == frmWebBrowser::kBrowsing; }, kWaitMs));
    }
    // A click in the frame from another site opens its page.
    void OpenCrossFrameByClick() {
        // The address shown changes when the page is asked for: what counts is the document.
        const auto shown = [this] {
            return RunJs(Page(), "document.readyState === 'complete' ? location.href : ''")
                       .toString() == "http://www.other-site.example/inner-post.html";
        };
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                ClickIn("cross");
                return QTest::qWaitFor(shown, 2000);
            },
            kWaitMs));
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return Status().contains("www.other-site.example"); }, kWaitMs))
            << Status().toStdString();
    }
    bool WaitForFrameBorder(const QString& frame, const QString& colour) {
        return QTest::qWaitFor([&] { return Ask(frame).value("colour").toString() == colour; },
                               kWaitMs);
    }
    int asked_ = 0;
};

TEST_F(FramedCaptureTest, FieldsOfTheSitesFramesAreChosenHereAndAnotherSitesFrameOpens) {
    window_->AddEngine();
    OpenFrames();
    MoveInto("same");
    EXPECT_TRUE(WaitForFrameBorder("same", kYellow));
    MoveTo("#top");
    EXPECT_TRUE(WaitForBorder("#top", kYellow));
    EXPECT_TRUE(WaitForFrameBorder("same", kOwn));
    EXPECT_FALSE(window_->cmdOk()->isEnabled());

    ClickIn("same");
    EXPECT_TRUE(WaitForFrameBorder("same", kRed));
    EXPECT_TRUE(QTest::qWaitFor([&] { return window_->cmdOk()->isEnabled(); }, kWaitMs));
    // Choosing one field gives the one chosen before its own border back, across frames.
    Click("#top");
    EXPECT_TRUE(WaitForBorder("#top", kRed));
    EXPECT_TRUE(WaitForFrameBorder("same", kOwn));
    ClickIn("same");
    EXPECT_TRUE(WaitForFrameBorder("same", kRed));
    EXPECT_TRUE(WaitForBorder("#top", kOwn));

    // What page scripts make up is not obeyed: neither messages of any kind, from the frames
    // or the top page, nor a made-up click.
    RunJs(Page(),
          "for (const type of ['chosen', 'unchoose', 'abort']) {"
          "  const forged = {kvReady: true, kvPort: true, type: type, restored: true};"
          "  document.getElementById('cross').contentWindow.postMessage({forge: forged}, '*');"
          "  document.getElementById('same').contentWindow.postMessage({forge: forged}, '*');"
          "  document.getElementById('same').contentWindow.postMessage(forged, '*'); }"
          "document.getElementById('top').dispatchEvent(new MouseEvent('mouseup', "
          "{bubbles: true, button: 0}));");
    // The answers come after the forged messages each frame was sent.
    Ask("cross");
    EXPECT_EQ(Ask("same").value("colour").toString(), kRed);
    EXPECT_EQ(BorderColour("#top"), kOwn);

    // A frame the page adds later is reached as well.
    RunJs(Page(),
          "const late = document.createElement('iframe'); late.id = 'late';"
          "late.src = '/inner-get.html'; late.style.top = '300px'; document.body.append(late);");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return RunJs(Page(),
                         "!!document.getElementById('late').contentDocument"
                         ".getElementById('q')")
                .toBool();
        },
        kWaitMs));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            ClickIn("late");
            return Ask("late").value("colour").toString() == kRed;
        },
        kWaitMs));
    EXPECT_TRUE(WaitForFrameBorder("same", kOwn));

    // A field in the other site's frame: the status bar says what a click there does, its page
    // opens, and its field is chosen there.
    MoveInto("cross");
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return Status().startsWith("This frame comes from www.other-site.example"); },
        kWaitMs))
        << Status().toStdString();
    OpenCrossFrameByClick();
    EXPECT_FALSE(window_->cmdOk()->isEnabled());
    // The view of a page from another site may take a moment before it takes the mouse.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            Click("#q");
            return QTest::qWaitFor([&] { return BorderColour("#q") == kRed; }, 2000);
        },
        kWaitMs));
    EXPECT_TRUE(QTest::qWaitFor([&] { return window_->cmdOk()->isEnabled(); }, kWaitMs));
}

TEST_F(FramedCaptureTest, AFrameFormIsCapturedAsThatFrameSendsItAndRestoredOnEdit) {
    window_->AddEngine();
    OpenFrames();
    // GET from the frame of the same site, with a value the user changed there.
    RunJs(Page(),
          "document.getElementById('same').contentWindow.postMessage("
          "{set: 'other', value: 'changed'}, '*')");
    ASSERT_EQ(Ask("same", "other").value("value").toString(), "changed");
    const qsizetype requestsBefore = PageRequests();
    CaptureIn("same");
    ASSERT_EQ(saves_.size(), 1) << boxes_.join('\n').toStdString();
    const capture::Message get = saves_.first();
    EXPECT_FALSE(get.post);
    EXPECT_EQ(get.data1, Site("/find?h=1&q=") + kQueryPlaceholder + "&other=changed");
    cData bag = DecodeFormData(get.data2);
    EXPECT_EQ(bag.GetData("FormName"), "g");
    // The engine belongs to the page that was opened, not to the frame.
    EXPECT_EQ(bag.GetData("URL"), Site("/frames.html"));
    // The page's own script heard nothing of the capture: only its own frames' answers to the
    // test.
    for (const QVariant& message : RunJs(Page(), "seen").toList())
        EXPECT_TRUE(message.toString().contains("\"probe\"")) << message.toString().toStdString();
    // The site heard nothing of the capture.
    EXPECT_EQ(PageRequests(), requestsBefore) << Targets().join('\n').toStdString();
    for (const QByteArray& target : Targets())
        EXPECT_FALSE(window_->Probe().IsIn(QString::fromLatin1(target))) << target.constData();

    // POST from the frame of another site, through its page.
    window_->AddEngine();
    OpenFrames();
    OpenCrossFrameByClick();
    RunJs(Page(), "document.getElementById('other').value = 'changed'");
    CaptureWith("#q");
    ASSERT_EQ(saves_.size(), 2) << boxes_.join('\n').toStdString();
    const capture::Message post = saves_.at(1);
    EXPECT_TRUE(post.post);
    EXPECT_TRUE(post.data1.contains("action=\"http://www.other-site.example/search\""))
        << post.data1.toStdString();
    EXPECT_TRUE(post.data1.contains(
        QStringLiteral("<input name=\"q\" type=\"hidden\" value=\"%1\"><input name=\"other\" "
                       "type=\"hidden\" value=\"changed\">")
            .arg(kQueryPlaceholder)))
        << post.data1.toStdString();
    bag = DecodeFormData(post.data2);
    EXPECT_EQ(bag.GetData("FormName"), "p");
    EXPECT_EQ(bag.GetData("URL"), "http://www.other-site.example/inner-post.html");

    // Edit marks the recorded field in its frame and puts the recorded values back there.
    window_->EditEngine(7, "Framed", get.data2, {});
    ASSERT_TRUE(QTest::qWaitFor([&] { return window_->cmdOk()->isEnabled(); }, kWaitMs));
    EXPECT_TRUE(WaitForFrameBorder("same", kRed));
    EXPECT_EQ(Ask("same", "other").value("value").toString(), "changed");
    EXPECT_EQ(BorderColour("#top"), kOwn);
}

}  // namespace
}  // namespace kv
