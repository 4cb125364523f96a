// Pages that try to outlive a capture or trap the window: what they send once a capture has
// ended, the questions they ask as they are left, the dialogs they show one after another.
#include "capture_browser_fixture.h"

#include "capture/page_processes.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QInputDialog>
#include <QMessageBox>
#include <QPointer>

#include <functional>

namespace kv {
namespace {

QByteArray FixturePage(const char* name) {
    QFile file(QStringLiteral(KV_CAPTURE_PAGES "/") + QLatin1String(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll();
}

// Gone, or ended and not yet reaped by the engine's process that started it.
bool Ended(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return true;
    const QByteArray text = stat.readAll();
    return text.mid(text.lastIndexOf(')') + 2, 1) == "Z";
}

// True when the request carries the probe's words, as they are or as the fixture page sends
// them: percent-encoded base64 in its `v` values.
bool CarriesProbe(const kvtest::LocalHttpServer::Request& request, const CaptureProbe& probe) {
    const QByteArray all = request.target + '&' + request.body;
    if (probe.IsIn(QString::fromUtf8(QByteArray::fromPercentEncoding(all)))) return true;
    for (QByteArray part : all.split('&')) {
        const qsizetype at = part.indexOf("v=");
        if (at < 0) continue;
        const QByteArray value = QByteArray::fromPercentEncoding(part.mid(at + 2));
        if (probe.IsIn(QString::fromUtf8(QByteArray::fromBase64(value)))) return true;
    }
    return false;
}

// Every dialog shown on the screen, seen from a timer: page dialogs wait in an event loop of their
// own, where the test's own waits do not run. Each new box is noted and handed to `onBox`. A box
// left open for long is closed and the page's processes ended, so that a window that traps the
// test lets it go on to fail.
class ShownBoxes : public QObject {
public:
    struct Box {
        QString title;
        QString text;
        bool offersToStop = false;
    };
    static constexpr int kStuckMs = 15000;

    ShownBoxes() {
        timer_.setInterval(20);
        connect(&timer_, &QTimer::timeout, this, &ShownBoxes::Scan);
        timer_.start();
    }
    ~ShownBoxes() override {
        for (QDialog* box : Visible()) box->reject();
    }

    static QList<QDialog*> Visible() {
        QList<QDialog*> boxes;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QDialog*>(widget); box && box->isVisible())
                boxes.append(box);
        return boxes;
    }
    static QString TextOf(QDialog* box) {
        if (auto* message = qobject_cast<QMessageBox*>(box)) return message->text();
        if (auto* input = qobject_cast<QInputDialog*>(box)) return input->labelText();
        return {};
    }

    // Given the page's message boxes; other dialogs are noted only.
    std::function<void(QMessageBox* box, qsizetype count)> onBox;
    std::function<void(QInputDialog* box)> onInput;
    QList<Box> seen;
    int forced = 0;

private:
    void Scan() {
        for (QDialog* box : Visible()) {
            auto known = shown_.find(box);
            if (known == shown_.end()) {
                shown_.insert(box, {QPointer<QDialog>(box), {}});
                shown_[box].since.start();
                auto* message = qobject_cast<QMessageBox*>(box);
                seen.append(
                    {box->windowTitle(), TextOf(box), message && message->checkBox() != nullptr});
                if (message && onBox) onBox(message, seen.size());
                if (auto* input = qobject_cast<QInputDialog*>(box); input && onInput)
                    onInput(input);
            } else if (known->box && known->since.elapsed() > kStuckMs) {
                ++forced;
                EndPageProcesses(QCoreApplication::applicationPid(), 0);
                box->reject();
            }
        }
        for (auto it = shown_.begin(); it != shown_.end();)
            it = it->box && it->box->isVisible() ? std::next(it) : shown_.erase(it);
    }

    struct Shown {
        QPointer<QDialog> box;
        QElapsedTimer since;
    };
    QHash<QDialog*, Shown> shown_;
    QTimer timer_;
};

class PageLifetimeTest : public CaptureBrowserTest {
protected:
    void SetUp() override {
        CaptureBrowserTest::SetUp();
        Server().SetPage("/sender.html", FixturePage("probe_sender.html"));
        Server().SetPage("/leave.html", FixturePage("leave_question.html"));
        Server().SetPage("/alerts.html", FixturePage("alert_loop.html"));
        Server().SetPage("/prompt.html", FixturePage("prompt.html"));
    }

    // The requests received from the `from`th on.
    static QList<kvtest::LocalHttpServer::Request> RequestsFrom(qsizetype from) {
        return Server().Requests().mid(from);
    }
    static qsizetype TicksFrom(qsizetype from) {
        qsizetype ticks = 0;
        for (const auto& request : RequestsFrom(from))
            if (request.target.startsWith("/leak/tick")) ++ticks;
        return ticks;
    }
    void ExpectNoProbeFrom(qsizetype from) {
        for (const auto& request : RequestsFrom(from))
            EXPECT_FALSE(CarriesProbe(request, window_->Probe()))
                << request.method.toStdString() << " " << request.target.toStdString() << " "
                << request.body.toStdString();
    }
    // Waits until the page's script has read the probe from its field.
    void WaitUntilThePageHasSeenTheProbe() {
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return RunJs(Page(), "seen").toString() == window_->Probe().Text(); }, kWaitMs));
    }

    ShownBoxes boxes_shown_;
};

TEST_F(PageLifetimeTest, AfterCancelThePageThatSawTheProbeSendsNothingMore) {
    window_->AddEngine();
    Open(Site("/sender.html"));
    const qint64 renderer = Page()->renderProcessPid();
    // Enter sends nothing from this field: the capture waits for the site's button.
    StartCapture("#still");
    ASSERT_EQ(window_->CaptureMode(), frmWebBrowser::kCapturing);
    WaitUntilThePageHasSeenTheProbe();
    const qsizetype from = Server().Requests().size();
    QTest::mouseClick(window_->cmdCancel(), Qt::LeftButton);
    EXPECT_EQ(window_->CaptureMode(), frmWebBrowser::kBrowsing);
    EXPECT_TRUE(QTest::qWaitFor([&] { return Ended(renderer); }, kWaitMs));

    // The page is opened again, a new document that never saw the probe; while it sends a
    // dozen ticks the old one, were it running, would have sent as many.
    ASSERT_TRUE(QTest::qWaitFor([&] { return TicksFrom(from) >= 12; }, kWaitMs));
    ExpectNoProbeFrom(from);
    EXPECT_EQ(Page()->url().toString(), Site("/sender.html"));
    EXPECT_TRUE(window_->isVisible());
    EXPECT_TRUE(boxes_.isEmpty()) << boxes_.join('\n').toStdString();
}

TEST_F(PageLifetimeTest, AfterAStoreThePageRunsNoHandlerAndSendsNothing) {
    window_->AddEngine();
    Open(Site("/sender.html"));
    const qint64 renderer = Page()->renderProcessPid();
    const qsizetype from = Server().Requests().size();
    CaptureWith("#q");
    ASSERT_EQ(saves_.size(), 1) << boxes_.join('\n').toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window_->isVisible(); }, kWaitMs));
    EXPECT_TRUE(QTest::qWaitFor([&] { return Ended(renderer); }, kWaitMs));
    EXPECT_EQ(Page()->url().toString(), "about:blank");

    // The next Add opens the page anew; by the time it has sent a dozen ticks, whatever the
    // stored capture's page sent as it went has arrived.
    window_->AddEngine();
    Open(Site("/sender.html"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return TicksFrom(from) >= 12; }, kWaitMs));
    ExpectNoProbeFrom(from);
    for (const auto& request : RequestsFrom(from))
        EXPECT_FALSE(request.target.startsWith("/leak/pagehide") ||
                     request.target.startsWith("/leak/keepalive") ||
                     request.target.startsWith("/leak/unload"))
            << request.target.toStdString();
}

TEST_F(PageLifetimeTest, APageThatAsksBeforeItIsLeftIsNeverAsked) {
    // The page may ask only once the user has done something in it: the field is clicked.
    const struct {
        const char* name;
        std::function<void()> leave;
        bool shown;
    } cases[] = {
        {"closed", [this] { window_->close(); }, false},
        {"reused for the next search", [this] { window_->AddEngine(); }, true},
        {"stored", [this] { CaptureWith("#q"); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        window_->AddEngine();
        Open(Site("/leave.html"));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                Click("#q");
                return QTest::qWaitFor([&] { return BorderColour("#q") == kRed; }, 2000);
            },
            kWaitMs));
        const qint64 renderer = Page()->renderProcessPid();
        const qsizetype from = Server().Requests().size();
        c.leave();
        // The page's process ends without its handlers: it neither asks nor says it is hidden.
        ASSERT_TRUE(QTest::qWaitFor([&] { return Ended(renderer); }, kWaitMs));
        EXPECT_EQ(window_->isVisible(), c.shown);
        EXPECT_TRUE(boxes_shown_.seen.isEmpty())
            << boxes_shown_.seen.first().title.toStdString() << ": "
            << boxes_shown_.seen.first().text.toStdString();
        EXPECT_TRUE(ShownBoxes::Visible().isEmpty());
        for (const auto& request : RequestsFrom(from))
            EXPECT_FALSE(request.target.startsWith("/left/")) << request.target.toStdString();
        boxes_shown_.seen.clear();
    }
    EXPECT_EQ(saves_.size(), 1) << boxes_.join('\n').toStdString();
    EXPECT_EQ(boxes_shown_.forced, 0);
}

TEST_F(PageLifetimeTest, APageShowingAlertsInALoopNeverTrapsTheWindow) {
    // While the page's second alert waits, the user leaves: each way ends the page and its
    // dialogs at once, and the window does what was asked.
    const struct {
        const char* name;
        std::function<void()> leave;
        bool shown;
    } cases[] = {
        {"Cancel", [this] { QTest::mouseClick(window_->cmdCancel(), Qt::LeftButton); }, false},
        {"the close box", [this] { window_->close(); }, false},
        {"the next Add", [this] { window_->AddEngine(); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        boxes_shown_.seen.clear();
        window_->AddEngine();
        Open(Site("/alerts.html"));
        const qint64 renderer = Page()->renderProcessPid();
        bool left = false;
        boxes_shown_.onBox = [&](QMessageBox* box, qsizetype count) {
            if (count == 1) {
                box->button(QMessageBox::Ok)->click();
            } else if (count == 2) {
                c.leave();
                left = true;
            }
        };
        Click("#go");
        ASSERT_TRUE(QTest::qWaitFor([&] { return left; }, kWaitMs));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return Ended(renderer) && ShownBoxes::Visible().isEmpty(); }, kWaitMs))
            << boxes_shown_.seen.size() << " dialogs";
        boxes_shown_.onBox = nullptr;
        EXPECT_EQ(window_->isVisible(), c.shown);
        if (c.shown) {
            // The next page loads and is shown as loaded, with no dialog of the old one.
            ASSERT_TRUE(QTest::qWaitFor([&] { return !window_->windowTitle().contains("Loading"); },
                                        kWaitMs));
            Open(Site("/quiet.html"));
        }
        ASSERT_EQ(boxes_shown_.seen.size(), 2);
        // The dialogs are the page's, named after its site, not the window's address.
        EXPECT_EQ(boxes_shown_.seen.at(0).title, "www.my-site.example says");
        EXPECT_EQ(boxes_shown_.seen.at(0).text, "Message 1");
        EXPECT_FALSE(boxes_shown_.seen.at(0).offersToStop);
        EXPECT_TRUE(boxes_shown_.seen.at(1).offersToStop);
        EXPECT_TRUE(ShownBoxes::Visible().isEmpty());
    }
    EXPECT_EQ(boxes_shown_.forced, 0);
}

TEST_F(PageLifetimeTest, TheUserCanStopAPagesDialogs) {
    window_->AddEngine();
    Open(Site("/alerts.html"));
    boxes_shown_.onBox = [&](QMessageBox* box, qsizetype count) {
        if (count == 2) {
            ASSERT_NE(box->checkBox(), nullptr);
            box->checkBox()->setChecked(true);
        }
        box->button(QMessageBox::Ok)->click();
    };
    Click("#go");
    // The page goes on without its dialogs, to the end of its loop.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Page()->title() == "done"; }, kWaitMs));
    boxes_shown_.onBox = nullptr;
    EXPECT_EQ(boxes_shown_.seen.size(), 2);
    EXPECT_EQ(boxes_shown_.seen.at(1).text, "Message 2");
    EXPECT_TRUE(ShownBoxes::Visible().isEmpty());

    // The next page may show dialogs again.
    Open(Site("/alerts.html"));
    boxes_shown_.onBox = [&](QMessageBox*, qsizetype) { window_->close(); };
    Click("#go");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window_->isVisible(); }, kWaitMs));
    EXPECT_EQ(boxes_shown_.seen.size(), 3);
    EXPECT_EQ(boxes_shown_.forced, 0);
}

TEST_F(PageLifetimeTest, APromptIsAnsweredBesideTheWindowAndGoesWithIt) {
    window_->AddEngine();
    Open(Site("/prompt.html"));
    // The answer typed reaches the page; Cancel gives it none.
    const struct {
        const char* typed;
        bool ok;
        const char* title;
    } cases[] = {{"Ada", true, "Ada"}, {"Bob", false, "none"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        boxes_shown_.onInput = [&](QInputDialog* box) {
            box->setTextValue(c.typed);
            if (c.ok)
                box->accept();
            else
                box->reject();
        };
        Click("#ask");
        ASSERT_TRUE(QTest::qWaitFor([&] { return Page()->title() == c.title; }, kWaitMs))
            << Page()->title().toStdString();
    }
    ASSERT_EQ(boxes_shown_.seen.size(), 2);
    EXPECT_EQ(boxes_shown_.seen.at(0).title, "www.my-site.example says");
    EXPECT_EQ(boxes_shown_.seen.at(0).text, "Your name?");

    // A prompt left open goes with the window.
    bool closed = false;
    boxes_shown_.onInput = [&](QInputDialog*) {
        window_->close();
        closed = true;
    };
    Click("#ask");
    ASSERT_TRUE(QTest::qWaitFor([&] { return closed; }, kWaitMs));
    EXPECT_TRUE(QTest::qWaitFor([&] { return ShownBoxes::Visible().isEmpty(); }, kWaitMs));
    EXPECT_FALSE(window_->isVisible());
    EXPECT_EQ(boxes_shown_.forced, 0);
}

}  // namespace
}  // namespace kv
