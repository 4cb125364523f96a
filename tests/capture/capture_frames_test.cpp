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
    kFieldStyle + "\"></form>");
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
    bool WaitForFrameBorder(const QString& frame, const QString& colour) {
        return QTest::qWaitFor([&] { return Ask(frame).value("colour").toString() == colour; },
                               kWaitMs);
    }
    int asked_ = 0;
};

TEST_F(FramedCaptureTest, FieldsInFramesAreMarkedAndOneIsChosenAcrossAllFrames) {
    window_->AddEngine();
    OpenFrames();
    MoveInto("same");
    EXPECT_TRUE(WaitForFrameBorder("same", kYellow));
    MoveInto("cross");
    EXPECT_TRUE(WaitForFrameBorder("cross", kYellow));
    EXPECT_TRUE(WaitForFrameBorder("same", kOwn));
    MoveTo("#top");
    EXPECT_TRUE(WaitForBorder("#top", kYellow));
    EXPECT_TRUE(WaitForFrameBorder("cross", kOwn));
    EXPECT_FALSE(window_->cmdOk()->isEnabled());

    ClickIn("cross");
    EXPECT_TRUE(WaitForFrameBorder("cross", kRed));
    EXPECT_TRUE(QTest::qWaitFor([&] { return window_->cmdOk()->isEnabled(); }, kWaitMs));
    EXPECT_TRUE(WaitForBorder("#top", kOwn));
    // Choosing in one frame gives the field chosen in any other its own border back.
    ClickIn("same");
    EXPECT_TRUE(WaitForFrameBorder("same", kRed));
    EXPECT_TRUE(WaitForFrameBorder("cross", kOwn));
    Click("#top");
    EXPECT_TRUE(WaitForBorder("#top", kRed));
    EXPECT_TRUE(WaitForFrameBorder("same", kOwn));
    ClickIn("same");
    EXPECT_TRUE(WaitForFrameBorder("same", kRed));
    EXPECT_TRUE(WaitForBorder("#top", kOwn));

    // Page scripts see the messages between the frames, but what they make up is not obeyed:
    // neither a frame's "chosen", nor the top's "unchoose", nor a made-up click.
    RunJs(Page(),
          "const forged = (type) => ({kv: 'guess', type: type});"
          "document.getElementById('cross').contentWindow.postMessage("
          "{forge: forged('chosen')}, '*');"
          "document.getElementById('same').contentWindow.postMessage(forged('unchoose'), '*');"
          "document.getElementById('top').dispatchEvent(new MouseEvent('mouseup', "
          "{bubbles: true, button: 0}));");
    // The answers come after the forged messages each frame was sent, and after what the top
    // frame would have passed on.
    Ask("cross");
    EXPECT_EQ(Ask("same").value("colour").toString(), kRed);
    EXPECT_EQ(BorderColour("#top"), kOwn);
}

TEST_F(FramedCaptureTest, AFrameFormIsCapturedAsThatFrameSendsItAndRestoredOnEdit) {
    window_->AddEngine();
    OpenFrames();
    // GET from the frame of the same site.
    CaptureIn("same");
    ASSERT_EQ(saves_.size(), 1) << boxes_.join('\n').toStdString();
    EXPECT_FALSE(saves_.first().post);
    EXPECT_EQ(saves_.first().data1, Site("/find?h=1&q=") + kQueryPlaceholder);
    cData bag = DecodeFormData(saves_.first().data2);
    EXPECT_EQ(bag.GetData("FormName"), "g");
    // The engine belongs to the page that was opened, not to the frame.
    EXPECT_EQ(bag.GetData("URL"), Site("/frames.html"));

    // POST from the frame of another site.
    window_->AddEngine();
    OpenFrames();
    RunJs(Page(),
          "document.getElementById('cross').contentWindow.postMessage("
          "{set: 'other', value: 'changed'}, '*')");
    ASSERT_EQ(Ask("cross", "other").value("value").toString(), "changed");
    const qsizetype requestsBefore = PageRequests();
    CaptureIn("cross");
    ASSERT_EQ(saves_.size(), 2) << boxes_.join('\n').toStdString();
    const capture::Message post = saves_.at(1);
    EXPECT_TRUE(post.post);
    EXPECT_TRUE(post.data1.contains("action=\"http://www.other-site.example/search\""))
        << post.data1.toStdString();
    EXPECT_TRUE(post.data1.contains("<title>Framed</title>")) << post.data1.toStdString();
    EXPECT_TRUE(post.data1.contains(
        QStringLiteral("<input name=\"q\" type=\"hidden\" value=\"%1\"><input name=\"other\" "
                       "type=\"hidden\" value=\"changed\">")
            .arg(kQueryPlaceholder)))
        << post.data1.toStdString();
    bag = DecodeFormData(post.data2);
    EXPECT_EQ(bag.GetData("FormName"), "p");
    EXPECT_EQ(bag.GetData("InputName"), "q");
    EXPECT_EQ(bag.GetData("URL"), Site("/frames.html"));
    // The page's own script saw no word of what the frames and the top frame said to each
    // other: only the bare requests for a channel, and its own frames' answers to the test.
    for (const QVariant& message : RunJs(Page(), "seen").toList()) {
        const QString text = message.toString();
        EXPECT_TRUE(text == "{\"kvReady\":true}" || text.contains("\"probe\""))
            << text.toStdString();
    }
    // The site heard nothing of the capture.
    EXPECT_EQ(PageRequests(), requestsBefore) << Targets().join('\n').toStdString();
    for (const QByteArray& target : Targets())
        EXPECT_FALSE(window_->Probe().IsIn(QString::fromLatin1(target))) << target.constData();

    // Edit marks the recorded field in its frame and puts the recorded values back there.
    window_->EditEngine(7, "Framed", post.data2, {});
    ASSERT_TRUE(QTest::qWaitFor([&] { return window_->cmdOk()->isEnabled(); }, kWaitMs));
    EXPECT_TRUE(WaitForFrameBorder("cross", kRed));
    EXPECT_EQ(Ask("cross", "other").value("value").toString(), "changed");
    EXPECT_EQ(BorderColour("#top"), kOwn);
    EXPECT_EQ(Ask("same").value("colour").toString(), kOwn);
}

}  // namespace
}  // namespace kv
