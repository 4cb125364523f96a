// The program on sway, a Wayland desktop where no window may place itself: the window rule the
// program generates puts the strip at its corner, and both the key the user binds in sway (the
// line the hotkey dialog gives) and the command line show and hide it. The program gets the
// environment a stock sway session gives: no QT_QPA_PLATFORM and no X display, so it must find
// the Wayland display by itself.
#include "app/strip_placement.h"
#include "desktop_driver.h"
#include "platform/desktop_app_id.h"
#include "platform/hotkey_bindings.h"
#include "settings/settings_record.h"
#include "sway_session.h"
#include "ui/search/search_window.h"
#include "ui/widgets/window_fit.h"

#include <QTest>

namespace kvtest {
namespace {

constexpr int kWaitMs = 30000;
const QString kAppId = QLatin1String(kv::kDesktopAppId);

// How many pixels of `area` differ from `background`.
int PixelsOtherThan(const QImage& image, const QRect& area, QRgb background) {
    int differing = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (image.pixel(x, y) != background) ++differing;
        }
    }
    return differing;
}

TEST(SwayE2e, TheGeneratedRulePlacesTheStripAndTheBoundKeyAndTheCommandToggleIt) {
    const QString cannotRun = SwaySession::CannotRun();
    if (!cannotRun.isEmpty()) GTEST_SKIP() << cannotRun.toStdString();

    // A new user's settings: the strip at the bottom right, the hotkey Ctrl+Alt+A.
    const kv::SettingsRecord settings;
    SwaySession sway;
    ASSERT_TRUE(
        sway.Prepare({kv::SwayBindsymLine(settings.HotkeyModifiers, settings.HotkeyVirtualKey)},
                     {QStringLiteral("FirstStartDone=1"), QStringLiteral("NoTrayNoticeDone=1")}));
    ASSERT_TRUE(sway.Start()) << sway.Log().toStdString();

    std::optional<QRect> output;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (output = sway.OutputRect()).has_value(); }, kWaitMs));
    const QSize strip(
        kv::FitLength(settings.frmSearchWidth, kv::frmSearch::kDesignWidth, output->width()),
        kv::frmSearch::kHeight);
    const QString rule = kv::CompositorRule(kv::DesktopKind::kSway, settings.frmSearchPosition,
                                            output->size(), strip, {});
    ASSERT_FALSE(rule.isEmpty());
    ASSERT_TRUE(sway.AddConfig({rule})) << sway.Log().toStdString();

    QProcess korvalen;
    sway.Launch(korvalen, {QStringLiteral("korvalen")});
    ASSERT_TRUE(korvalen.waitForStarted(kWaitMs));
    // Nothing failed, so no failure box: the hotkey dialog tells how to bind the key, once.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return sway.WindowRect(kAppId, QStringLiteral("Select HotKey")).has_value(); },
        kWaitMs));
    EXPECT_FALSE(sway.WindowRect(kAppId, QStringLiteral("Korvalen - Err")).has_value());

    std::optional<QRect> shown;
    auto stripShown = [&] {
        return (shown = sway.WindowRect(kAppId, kSearchWindowName)).has_value();
    };
    const QRect corner(output->right() - strip.width() + 1, output->bottom() - strip.height() + 1,
                       strip.width(), strip.height());

    EXPECT_EQ(sway.Run({QStringLiteral("korvalen"), QStringLiteral("--toggle")}), 0);
    ASSERT_TRUE(QTest::qWaitFor(stripShown, kWaitMs));
    EXPECT_EQ(*shown, corner);

    // Drawn: the screenshot's strip is not the bare background.
    const QImage screen = sway.Screenshot();
    ASSERT_FALSE(screen.isNull());
    const QRect onScreen = corner.translated(-output->topLeft());
    ASSERT_TRUE(screen.rect().contains(onScreen));
    const QRgb background = screen.pixel(0, 0);
    EXPECT_GT(PixelsOtherThan(screen, onScreen, background),
              onScreen.width() * onScreen.height() / 2);

    EXPECT_EQ(sway.Run({QStringLiteral("korvalen"), QStringLiteral("--toggle")}), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !stripShown(); }, kWaitMs));

    // The key of the bindsym line, pressed on a virtual keyboard.
    EXPECT_EQ(sway.Run({QStringLiteral("wtype"), QStringLiteral("-M"), QStringLiteral("ctrl"),
                        QStringLiteral("-M"), QStringLiteral("alt"), QStringLiteral("a"),
                        QStringLiteral("-m"), QStringLiteral("alt"), QStringLiteral("-m"),
                        QStringLiteral("ctrl")}),
              0);
    ASSERT_TRUE(QTest::qWaitFor(stripShown, kWaitMs));
    EXPECT_EQ(*shown, corner);

    EXPECT_TRUE(SwaySession::Terminate(korvalen));
}

}  // namespace
}  // namespace kvtest
