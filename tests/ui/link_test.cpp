/*
 * Tests the Link widget, a caption that opens its address through an opener callback on a left
 * click. The fixture puts one link in a shown window with an opener that records targets in
 * opened_, and offers synthetic enter and leave events and a count of pixels by colour in a grab
 * of the link. Tests cover the normal, hover and disabled looks, the GoToURL signal that may
 * rewrite the address or cancel before opening, ignored buttons and empty addresses, a handler
 * that deletes the link, sizing to caption and font, defaults, back colour, and the browser opener
 * with a fake browser.
 */
#include "ui/widgets/link.h"

#include "platform/browser_launcher.h"
#include "support/fake_browser.h"

#include <QApplication>
#include <QEnterEvent>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

using kv::Link;

// Default normal and hover caption colours of a new link.
const QColor kBlue(0, 0, 255);
const QColor kRed(255, 0, 0);

// A shown window holding one link, with an opener that records what it was asked to open.
class LinkFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // Layout and link are children of window_ and are deleted with it.
        layout_ = new QVBoxLayout(&window_);
        link_ = new Link(&window_);
        link_->SetCaption(QStringLiteral("www.ostrevane.example"));
        link_->SetAddress(QStringLiteral("https://www.ostrevane.example/"));
        link_->SetOpener([this](const QString& target) {
            opened_.append(target);
            return true;
        });
        layout_->addWidget(link_);
        // The stretch keeps the link at the top at its own height, leaving empty room near (290,
        // 110) for the pointer tests.
        layout_->addStretch(1);
        window_.resize(300, 120);
        window_.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window_));
    }

    void Enter() {
        // Local, window and global positions all name the point (2, 2) inside the link; the event
        // is sent straight to the link without moving the real pointer.
        QEnterEvent event(QPointF(2, 2), link_->mapTo(&window_, QPointF(2, 2)),
                          link_->mapToGlobal(QPointF(2, 2)));
        QApplication::sendEvent(link_, &event);
    }
    void Leave() {
        QEvent event(QEvent::Leave);
        QApplication::sendEvent(link_, &event);
    }
    // Counts pixels of the caption drawn in roughly the given colour.
    int PixelsNear(const QColor& colour) {
        // Converted to RGB32 so pixelColor reads every pixel the same way whatever format the grab
        // has.
        const QImage image = link_->grab().toImage().convertToFormat(QImage::Format_RGB32);
        int count = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                // A pixel counts when each channel is within 59 of the target; (40, 20, 230)
                // counts as blue, while mid grey (128, 128, 128) counts as neither colour.
                if (qAbs(c.red() - colour.red()) < 60 && qAbs(c.green() - colour.green()) < 60 &&
                    qAbs(c.blue() - colour.blue()) < 60) {
                    ++count;
                }
            }
        }
        return count;
    }

    QWidget window_;
    QVBoxLayout* layout_ = nullptr;
    Link* link_ = nullptr;
    QStringList opened_;
};

TEST_F(LinkFixture, LooksFollowThePointerAndTheEnabledState) {
    EXPECT_EQ(link_->CurrentLook(), Link::Look::Normal);
    EXPECT_EQ(link_->ShownTextColor(), kBlue);
    EXPECT_FALSE(link_->ShownUnderline());
    EXPECT_GT(PixelsNear(kBlue), 0);
    EXPECT_EQ(PixelsNear(kRed), 0);

    Enter();
    EXPECT_EQ(link_->CurrentLook(), Link::Look::Hover);
    EXPECT_EQ(link_->ShownTextColor(), kRed);
    EXPECT_TRUE(link_->ShownUnderline());
    EXPECT_GT(PixelsNear(kRed), 0);
    EXPECT_EQ(PixelsNear(kBlue), 0);

    Leave();
    EXPECT_EQ(link_->CurrentLook(), Link::Look::Normal);
    EXPECT_EQ(link_->ShownTextColor(), kBlue);

    // Disabling switches the look at once, to the disabled colour and no underline.
    link_->setEnabled(false);
    EXPECT_EQ(link_->CurrentLook(), Link::Look::Disabled);
    EXPECT_EQ(link_->ShownTextColor(), link_->DisabledTextColor());
    EXPECT_FALSE(link_->ShownUnderline());
    Enter();  // a disabled link ignores the pointer
    EXPECT_EQ(link_->CurrentLook(), Link::Look::Disabled);
    QTest::mouseClick(link_, Qt::LeftButton);
    EXPECT_TRUE(opened_.isEmpty());

    // The leave comes before re-enabling, so no pointer is over the link when it returns to the
    // normal look.
    Leave();
    link_->setEnabled(true);
    EXPECT_EQ(link_->CurrentLook(), Link::Look::Normal);
    EXPECT_EQ(link_->ShownTextColor(), kBlue);
    EXPECT_FALSE(link_->ShownUnderline());
}

TEST_F(LinkFixture, RealPointerMovesTurnTheLinkRedAndBackToBlue) {
    // The pointer starts in the empty corner so the move onto the link's centre is a real
    // entering.
    QTest::mouseMove(&window_, QPoint(290, 110));
    QTest::mouseMove(link_, link_->rect().center());
    EXPECT_EQ(link_->CurrentLook(), Link::Look::Hover);
    QTest::mouseMove(&window_, QPoint(290, 110));
    EXPECT_EQ(link_->CurrentLook(), Link::Look::Normal);
}

TEST_F(LinkFixture, ChangingALookOnlyRepaintsWhenThatLookIsShown) {
    const QColor green(0, 160, 0);
    // Changing the hover look while the normal one is shown leaves the shown colour as it was.
    link_->SetHoverTextColor(green);
    link_->SetHoverUnderline(false);
    EXPECT_EQ(link_->ShownTextColor(), kBlue);  // still the normal look
    Enter();
    EXPECT_EQ(link_->ShownTextColor(), green);
    EXPECT_FALSE(link_->ShownUnderline());
    // The normal underline set while hovering only shows after the pointer leaves.
    link_->SetNormUnderline(true);
    EXPECT_FALSE(link_->ShownUnderline());
    Leave();
    EXPECT_TRUE(link_->ShownUnderline());
    link_->SetNormTextColor(Qt::black);
    EXPECT_EQ(link_->ShownTextColor(), QColor(Qt::black));
}

TEST_F(LinkFixture, ClickRaisesGoToUrlThenOpensTheAddress) {
    QStringList raised;
    // The handler gets the address and cancel flag by reference and runs before the opener is
    // called.
    QObject::connect(link_, &Link::GoToURL, [&](QString& address, bool& cancel) {
        raised.append(address);
        EXPECT_FALSE(cancel);
        EXPECT_TRUE(opened_.isEmpty()) << "raised before anything opens";
    });
    Enter();
    QTest::mouseClick(link_, Qt::LeftButton);
    EXPECT_EQ(raised, QStringList{QStringLiteral("https://www.ostrevane.example/")});
    EXPECT_EQ(opened_, QStringList{QStringLiteral("https://www.ostrevane.example/")});
    // After opening the link looks as if the pointer had left, and stays so until it really
    // leaves and comes back.
    EXPECT_EQ(link_->CurrentLook(), Link::Look::Normal);
    // Moving inside the link does not bring hover back; only a leave followed by an enter does.
    QTest::mouseMove(link_, QPoint(3, 3));
    EXPECT_EQ(link_->CurrentLook(), Link::Look::Normal);
    Leave();
    Enter();
    EXPECT_EQ(link_->CurrentLook(), Link::Look::Hover);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "busy pointer restored";
}

TEST_F(LinkFixture, HandlerMayChangeTheAddressOrCancel) {
    // The handler reads cancelNext at each emission, so it redirects the first click and cancels
    // the second.
    bool cancelNext = false;
    QObject::connect(link_, &Link::GoToURL, [&](QString& address, bool& cancel) {
        address = QStringLiteral("mailto:support@ostrevane.example");
        cancel = cancelNext;
    });
    QTest::mouseClick(link_, Qt::LeftButton);
    EXPECT_EQ(opened_, QStringList{QStringLiteral("mailto:support@ostrevane.example")});

    cancelNext = true;
    // Leave and Enter restore the hover look that the first opening cleared.
    Leave();
    Enter();
    QTest::mouseClick(link_, Qt::LeftButton);
    EXPECT_EQ(opened_.size(), 1) << "a cancelled click opens nothing";
    EXPECT_EQ(link_->CurrentLook(), Link::Look::Hover) << "nothing opened, pointer still over it";
    EXPECT_EQ(link_->Address(), QStringLiteral("https://www.ostrevane.example/"))
        << "the handler's change applies to one click only";
}

TEST_F(LinkFixture, OtherButtonsAndEmptyAddressesOpenNothing) {
    int raised = 0;
    QObject::connect(link_, &Link::GoToURL, [&](QString&, bool&) { ++raised; });
    // Right and middle clicks emit nothing.
    QTest::mouseClick(link_, Qt::RightButton);
    QTest::mouseClick(link_, Qt::MiddleButton);
    EXPECT_EQ(raised, 0);
    link_->SetAddress(QString());
    // A left click with an empty address still emits GoToURL once, but the opener is never called.
    QTest::mouseClick(link_, Qt::LeftButton);
    EXPECT_EQ(raised, 1);
    EXPECT_TRUE(opened_.isEmpty());
}

TEST_F(LinkFixture, HandlerThatDeletesTheLinkIsSafe) {
    QObject::connect(link_, &Link::GoToURL, [&](QString&, bool&) { delete link_; });
    const QPointer<Link> watch(link_);
    // Only a press is sent, as a raw event, so nothing is delivered to the link after the handler
    // deletes it.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), link_->mapToGlobal(QPointF(2, 2)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(link_, &press);
    // The link is gone and nothing was opened.
    EXPECT_TRUE(watch.isNull());
    EXPECT_TRUE(opened_.isEmpty());
}

TEST_F(LinkFixture, SizesItselfToItsCaptionAndFont) {
    // The expected size is the single-line extent of the caption in the link's current font,
    // computed again after each change.
    const auto expected = [this] {
        return QFontMetrics(link_->font()).size(Qt::TextSingleLine, link_->Caption());
    };
    EXPECT_EQ(link_->size(), expected());
    const int shortWidth = link_->width();

    link_->SetCaption(QStringLiteral("Report incompatible website"));
    EXPECT_EQ(link_->size(), expected());
    EXPECT_GT(link_->width(), shortWidth);

    const int smallHeight = link_->height();
    QFont big = link_->font();
    // Doubling the point size must make the link taller.
    big.setPointSizeF(big.pointSizeF() * 2);
    link_->setFont(big);
    EXPECT_EQ(link_->size(), expected());
    EXPECT_GT(link_->height(), smallHeight);

    // The inner label lblLink fills the whole link and follows its font.
    auto* label = link_->findChild<QLabel*>(QStringLiteral("lblLink"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->geometry(), link_->rect());
    EXPECT_EQ(label->font().pointSizeF(), big.pointSizeF());
    // Layouts see the same size.
    EXPECT_EQ(link_->sizeHint(), link_->size());
}

TEST(LinkTest, DefaultsOfANewLink) {
    Link link;
    // A new link is enabled, shows Sample link, and is underlined only when hovered.
    EXPECT_EQ(link.Caption(), QStringLiteral("Sample link"));
    EXPECT_EQ(link.NormTextColor(), kBlue);
    EXPECT_FALSE(link.NormUnderline());
    EXPECT_EQ(link.HoverTextColor(), kRed);
    EXPECT_TRUE(link.HoverUnderline());
    EXPECT_FALSE(link.DisabledUnderline());
    EXPECT_TRUE(link.isEnabled());
    // The disabled colour defaults to the application palette's disabled window-text colour.
    EXPECT_EQ(link.DisabledTextColor(),
              QApplication::palette().color(QPalette::Disabled, QPalette::WindowText));
}

TEST(LinkTest, BackColourFillsTheControl) {
    Link link;
    link.SetCaption(QStringLiteral("ab"));
    link.SetBackColor(QColor(10, 200, 30));
    const QImage image = link.grab().toImage();
    // The top-left pixel is expected to carry the back colour.
    EXPECT_EQ(image.pixelColor(0, 0), QColor(10, 200, 30));
}

TEST(LinkTest, BrowserOpenerStartsTheDefaultBrowser) {
    // FakeBrowser records each address the default browser is asked to open.
    kvtest::FakeBrowser browser;
    kv::XdgBrowserLauncher launcher;
    Link link;
    link.SetAddress(QStringLiteral("mailto:support@ostrevane.example"));
    // BrowserOpener makes the XDG launcher the link's opener, in place of the recording openers
    // used elsewhere.
    link.SetOpener(kv::BrowserOpener(launcher));
    link.show();
    QTest::mouseClick(&link, Qt::LeftButton);
    // Allows up to 10000 ms for one address to arrive.
    ASSERT_TRUE(browser.WaitForCount(1, 10000));
    EXPECT_EQ(browser.Received(), QStringList{QStringLiteral("mailto:support@ostrevane.example")});
}

}  // namespace
