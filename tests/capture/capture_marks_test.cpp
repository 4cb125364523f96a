// The marks on the page's fields as the user sees them: pixels of the view, not styles.
#include "capture_browser_fixture.h"

#include <QImage>

namespace kv {
namespace {

class CaptureMarksTest : public CaptureBrowserTest {};

// The share of pixels on the rings just inside and just outside the element's box that match.
double RingShare(const QImage& shot, const QRect& box, bool (*matches)(QRgb)) {
    int total = 0;
    int hits = 0;
    for (const QRect& ring : {box.adjusted(1, 1, -1, -1), box.adjusted(-1, -1, 1, 1)}) {
        for (int x = ring.left(); x <= ring.right(); ++x) {
            for (const int y : {ring.top(), ring.bottom()}) {
                ++total;
                hits += matches(shot.pixel(x, y)) ? 1 : 0;
            }
        }
        for (int y = ring.top() + 1; y < ring.bottom(); ++y) {
            for (const int x : {ring.left(), ring.right()}) {
                ++total;
                hits += matches(shot.pixel(x, y)) ? 1 : 0;
            }
        }
    }
    return total == 0 ? 0.0 : static_cast<double>(hits) / total;
}
bool IsRed(QRgb p) {
    return qRed(p) > 200 && qGreen(p) < 60 && qBlue(p) < 60;
}
bool IsYellow(QRgb p) {
    return qRed(p) > 200 && qGreen(p) > 200 && qBlue(p) < 60;
}

// The marks are what the user sees on screen: the browser's focus ring, drawn when the click
// focuses the field, must not cover the red one.
TEST_F(CaptureMarksTest, TheMarksAreWhatIsSeenOnScreen) {
    Server().SetPage("/big.html",
                     "<html><body style=\"margin:0;background:#808080\"><form action=\"/find\">"
                     "<input type=\"search\" name=\"q\" id=\"q\" style=\"position:absolute;"
                     "left:40px;top:40px;width:300px;height:40px\"></form></body></html>");
    window_->AddEngine();
    Open(Site("/big.html"));
    const QRect box(40, 40, RunJs(Page(), "q.offsetWidth").toInt(),
                    RunJs(Page(), "q.offsetHeight").toInt());
    const auto shot = [&] { return Surface()->grab().toImage(); };
    // The picture is the page's: its background shows.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return shot().pixel(10, 10) == qRgb(128, 128, 128); }, kWaitMs));

    MoveTo("#q");
    EXPECT_TRUE(QTest::qWaitFor([&] { return RingShare(shot(), box, IsYellow) > 0.95; }, kWaitMs))
        << RingShare(shot(), box, IsYellow);
    Click("#q");
    ASSERT_TRUE(WaitForBorder("#q", kRed));
    ASSERT_TRUE(RunJs(Page(), "document.activeElement === q").toBool());
    EXPECT_TRUE(QTest::qWaitFor([&] { return RingShare(shot(), box, IsRed) > 0.95; }, kWaitMs))
        << RingShare(shot(), box, IsRed);
}

}  // namespace
}  // namespace kv
