#include "capture_browser_fixture.h"

#include "capture/page_memory_watch.h"
#include "platform/user_config.h"

#include <QFile>
#include <QThread>

namespace kv {
namespace {

constexpr qint64 kMb = 1024 * 1024;
// A page that grows past a ceiling some tens of MB above what a quiet page takes gets there
// within this time, even under the sanitizers on a busy machine.
constexpr int kGrowthWaitMs = 240000;

// A dozen hidden frames, each sent to a new address every few milliseconds for as long as the
// page is shown.
const QByteArray kChurningPage =
    "<html><head><title>Churning</title></head><body><p>A busy page</p><script>"
    "const frames = [];"
    "for (let i = 0; i < 12; ++i) {"
    "  const frame = document.createElement('iframe');"
    "  frame.style.display = 'none'; document.body.appendChild(frame); frames.push(frame); }"
    "let n = 0;"
    "setInterval(() => { for (const f of frames) f.src = '/churn-frame.html?' + (++n); }, 5);"
    "</script></body></html>";
const QByteArray kChurnFrame =
    "<html><body><p>frame</p><script>window.filler = 'x'.repeat(1 << 16);</script></body></html>";
// Gone, or ended and not yet reaped by the engine's process that started it.
bool Ended(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return true;
    const QByteArray text = stat.readAll();
    return text.mid(text.lastIndexOf(')') + 2, 1) == "Z";
}
const QByteArray kQuietPage =
    "<html><head><title>Quiet</title></head><body><p>A quiet page</p>"
    "</body></html>";

class PageLimitsTest : public CaptureBrowserTest {
protected:
    void SetUp() override {
        CaptureBrowserTest::SetUp();
        Server().SetPage("/churning.html", kChurningPage);
        Server().SetPage("/churn-frame.html", kChurnFrame);
        Server().SetPage("/quiet.html", kQuietPage);
    }
    void TearDown() override { Server().SetAnswering(true); }

    PageMemoryWatch* Watch() { return window_->findChild<PageMemoryWatch*>(); }
    static void SetLimits(qint64 ceilingMb, int loadSeconds) {
        ASSERT_TRUE(
            UserConfig().SetValue(ConfigKey::CaptureMemoryCeilingMb, QString::number(ceilingMb)));
        ASSERT_TRUE(
            UserConfig().SetValue(ConfigKey::CaptureLoadSeconds, QString::number(loadSeconds)));
    }
    // Types the address and presses Enter, without waiting for the page.
    void StartOpening(const QString& address) {
        QLineEdit* box = window_->cmbURL()->lineEdit();
        box->clear();
        QTest::keyClicks(box, address);
        QTest::keyClick(box, Qt::Key_Return);
    }
    // Waits until the watch has measured `more` times again.
    bool WaitForChecks(int more) {
        const int target = Watch()->Checks() + more;
        return QTest::qWaitFor([&] { return Watch()->Checks() >= target; }, kWaitMs);
    }
};

TEST_F(PageLimitsTest, APageThatNeverLoadsIsGivenUpWithAMessage) {
    SetLimits(1 << 20, 3600);
    window_->AddEngine();
    Open(Site("/quiet.html"));
    // The limit holds from the next page on.
    SetLimits(1 << 20, 2);
    Server().SetAnswering(false);
    StartOpening(Site("/never.html"));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return window_->windowTitle().contains("Loading"); }, kWaitMs));
    const QString message =
        QStringLiteral("The page did not finish loading within 2 seconds and was stopped.");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return Status() == message && !window_->windowTitle().contains("Loading"); },
        kWaitMs))
        << Status().toStdString() << " " << window_->windowTitle().toStdString();
    EXPECT_TRUE(boxes_.isEmpty()) << boxes_.join('\n').toStdString();

    // The window goes on as before: the next page loads and is shown as loaded.
    Server().SetAnswering(true);
    SetLimits(1 << 20, 3600);
    Open(Site("/quiet.html"));
}

TEST_F(PageLimitsTest, NothingIsMeasuredWhileTheWindowIsHiddenOrBlank) {
    EXPECT_FALSE(Watch()->Watching());
    window_->AddEngine();
    Open(Site("/quiet.html"));
    EXPECT_TRUE(Watch()->Watching());
    ASSERT_TRUE(WaitForChecks(1));
    window_->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Watch()->Watching(); }, kWaitMs));
    window_->AddEngine();
    Open(Site("/quiet.html"));
    EXPECT_TRUE(Watch()->Watching());
    window_->hide();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !Watch()->Watching(); }, kWaitMs));
}

// Last: the engine of this program takes a while to work off what such a page sent it.
TEST_F(PageLimitsTest, APageThatGrowsPastTheCeilingIsStoppedWithOneMessage) {
    SetLimits(1 << 20, 3600);
    window_->AddEngine();
    Open(Site("/quiet.html"));
    ASSERT_TRUE(WaitForChecks(2));
    const qint64 quiet = Watch()->LastMeasured();
    EXPECT_TRUE(boxes_.isEmpty()) << boxes_.join('\n').toStdString();
    EXPECT_EQ(Page()->url().toString(), Site("/quiet.html"));

    // The ceiling is set some way above what the quiet page takes; it holds from the next page.
    const qint64 ceilingMb = quiet / kMb + 64;
    SetLimits(ceilingMb, 3600);
    StartOpening(Site("/churning.html"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Page()->renderProcessPid() > 0; }, kWaitMs));
    const qint64 renderer = Page()->renderProcessPid();
    // The user is told once the page's process has ended, not before: a message the user
    // leaves open must not leave the page running. The check polls /proc without running the
    // event loop, as a box that waits for the user would not.
    bool endedWhenTold = false;
    window_->SetMessageBox([&](QMessageBox::Icon, const QString& title, const QString& text) {
        for (int i = 0; i < 500 && !Ended(renderer); ++i) QThread::msleep(10);
        endedWhenTold = Ended(renderer);
        boxes_.append(title + ": " + text);
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !boxes_.isEmpty(); }, kGrowthWaitMs))
        << "still " << Watch()->LastMeasured() / kMb << " MB, ceiling " << ceilingMb;
    const QString message = QStringLiteral(
                                "This page used more than %1 MB of memory and was "
                                "stopped, so that it does not slow down the computer.")
                                .arg(ceilingMb);
    EXPECT_EQ(boxes_, QStringList{"Korvalen: " + message});
    EXPECT_TRUE(endedWhenTold);
    EXPECT_GT(Watch()->LastMeasured(), ceilingMb * kMb);

    // The page's process has ended and the blank page has taken its place; the window is not
    // left loading.
    EXPECT_TRUE(QTest::qWaitFor([&] { return Ended(renderer); }, kWaitMs));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return Page()->url().toString() == "about:blank" &&
                   !window_->windowTitle().contains("Loading");
        },
        kWaitMs))
        << Page()->url().toString().toStdString() << " " << window_->windowTitle().toStdString();
    EXPECT_FALSE(Watch()->Watching());
    EXPECT_FALSE(window_->cmdOk()->isEnabled());
    EXPECT_EQ(boxes_.size(), 1);
}

}  // namespace
}  // namespace kv
