/*
 * Helpers for desktop tests that drive the real program with the real mouse and keyboard through
 * xdotool and read results back from screenshots. A local HTTP server serves the fixture site,
 * whose search field and icon are painted in colours the programs' windows do not show.
 * AreaOfColour and CountOfColour find those colours on screen, and FindPattern finds the Add
 * button by its picture. AddEngineFrom chains the steps: manager from the tray menu, Add, wait for
 * the capture window, type the address, mark the field, wait for OK to change look, press OK. The
 * outcome is checked by reopening the store from disk, not through the running program.
 */
#include "capture_driver.h"

#include "store/engine_store.h"
#include "support/temp_home.h"
#include "ui/widgets/app_images.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

#include <algorithm>

namespace kvtest {

QByteArray SiteIconPng() {
    // A solid 16 x 16 image of kSiteIconColour, encoded as PNG in memory through QBuffer, so that
    // its colour can be found on screen wherever the icon is drawn.
    QImage icon(16, 16, QImage::Format_RGB32);
    icon.fill(kSiteIconColour);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    icon.save(&buffer, "PNG");
    return png;
}

QByteArray SitePage(const QByteArray& formStartTag, const QByteArray& fieldsBefore,
                    const QByteArray& fieldsAfter) {
    // The field's inline style paints its background #11c9bb and its 2px border rgb(0, 128, 0),
    // which are kFieldColour and kOwnBorder, so the constants must change with the style. The
    // outline is off so that a focus ring does not cover the border. The closing form tag is added
    // here, so formStartTag must open exactly one form.
    return "<!DOCTYPE html><html><head><title>Fixture site</title>"
           "<link REL=\"Shortcut Icon\" href=\"pics/site.png\"></head>"
           "<body style=\"margin: 40px\">" +
           formStartTag + fieldsBefore +
           "<input type=\"text\" name=\"q\" style=\"width: 240px; height: 32px; "
           "background: #11c9bb; border: 2px solid rgb(0, 128, 0); outline: none\">" +
           fieldsAfter + "</form></body></html>";
}

QImage Screenshot(const QRect& area) {
    // grabWindow with window 0 grabs the desktop inside the rectangle. The result is converted to
    // RGB32 so the loops below can read each scan line as QRgb values.
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

QRgb PixelAt(const QPoint& at) {
    // The alpha byte is forced to 0xFF so that comparisons with the opaque colour constants ignore
    // whatever alpha the grab gave.
    return Screenshot(QRect(at, QSize(1, 1))).pixel(0, 0) | 0xFF000000;
}

QRect AreaOfColour(const QImage& shot, QRgb colour, const QRect& area) {
    QRect found;
    for (int y = 0; y < shot.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(shot.constScanLine(y));
        for (int x = 0; x < shot.width(); ++x) {
            // found starts as a null rectangle, and a union with a null rectangle gives the other
            // rectangle, so the first match sets it.
            if ((line[x] | 0xFF000000) == colour) found |= QRect(x, y, 1, 1);
        }
    }
    // Translated from shot to screen coordinates. For example, matches at (3,4) and (5,6) in a
    // shot of an area whose top left is (100,200) give a 3 x 3 rectangle at (103,204).
    return found.isEmpty() ? found : found.translated(area.topLeft());
}

int CountOfColour(const QImage& shot, QRgb colour) {
    int count = 0;
    for (int y = 0; y < shot.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(shot.constScanLine(y));
        count += static_cast<int>(std::count_if(
            line, line + shot.width(), [&](QRgb pixel) { return (pixel | 0xFF000000) == colour; }));
    }
    return count;
}

std::optional<QPoint> FindPattern(const QImage& shot, const QImage& pattern, const QRect& area) {
    // Only fully opaque pattern pixels are compared, so the transparent parts of an icon match any
    // background. A pattern with no opaque pixel never matches.
    QList<QPoint> opaque;
    for (int y = 0; y < pattern.height(); ++y)
        for (int x = 0; x < pattern.width(); ++x)
            if (qAlpha(pattern.pixel(x, y)) == 255) opaque.append(QPoint(x, y));
    if (opaque.isEmpty()) return std::nullopt;
    // Tries every position, row by row from the top and left to right within a row, and gives the
    // first one that matches.
    for (int top = 0; top + pattern.height() <= shot.height(); ++top) {
        for (int left = 0; left + pattern.width() <= shot.width(); ++left) {
            const bool same = std::all_of(opaque.begin(), opaque.end(), [&](const QPoint& p) {
                return (shot.pixel(left + p.x(), top + p.y()) | 0xFF000000) == pattern.pixel(p);
            });
            if (same) return area.topLeft() + QPoint(left, top);
        }
    }
    return std::nullopt;
}

void ClickMouse(const QPoint& at) {
    EXPECT_TRUE(MovePointer(at));
    Xdotool({"click", "1"});
}

void CaptureDesktopTest::SetUp() {
    DesktopTest::SetUp();
    // A skipped session returns before the server or the environment is touched.
    if (IsSkipped()) return;
    // The web engine cannot start its sandbox as root, the CI machine's user.
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    ASSERT_TRUE(server.IsListening());
    // The icon is served before any page that declares it is loaded.
    server.SetPage("/pics/site.png", SiteIconPng(), "image/png");
    SkipFirstStart();
}

QString CaptureDesktopTest::Site(const QByteArray& path) const {
    // The path is appended unchanged to the server's base URL.
    return server.BaseUrl().toString() + QString::fromLatin1(path);
}

int CaptureDesktopTest::RequestsFor(const QByteArray& target) const {
    const auto requests = server.Requests();
    // Counts every recorded request for exactly this target, repeats included.
    return static_cast<int>(std::count_if(requests.begin(), requests.end(),
                                          [&](const auto& r) { return r.target == target; }));
}

QString CaptureDesktopTest::OpenManager() {
    ChooseFromTrayMenu({"m"});
    const QString manager = ActivateWindow("Search Manager");
    // Gives an empty name when the manager did not open; callers check for that.
    EXPECT_FALSE(manager.isEmpty()) << "the search manager opened";
    return manager;
}

std::optional<QPoint> CaptureDesktopTest::FindAddButton(const QString& manager) {
    const QRect area = WindowGeometry(manager);
    // Converted to ARGB32 so that FindPattern can tell the opaque pixels from the transparent
    // ones.
    const QImage add =
        kv::AppImagePixmap(kv::kImgAdd, 16).toImage().convertToFormat(QImage::Format_ARGB32);
    std::optional<QPoint> at;
    // at is assigned inside the lambda so that the last position found survives the wait, which
    // lasts up to 10 s.
    WaitUntil([&] { return (at = FindPattern(Screenshot(area), add, area)).has_value(); }, 10000);
    // Moves from the 16 x 16 picture's top left corner to its middle.
    if (at) *at += QPoint(8, 8);
    return at;
}

void CaptureDesktopTest::ClickAddButton(const QString& manager) {
    const std::optional<QPoint> at = FindAddButton(manager);
    ASSERT_TRUE(at.has_value()) << "the Add button is shown";
    ClickMouse(*at);
}

QString CaptureDesktopTest::WaitForCaptureWindow(const QString& title) {
    // Kept for later waits that look for a visible window by this title, such as the one for the
    // caption losing its loading suffix.
    captureTitle_ = title;
    const QString window = ActivateWindow(title, kPageWaitMs);
    EXPECT_FALSE(window.isEmpty()) << title.toStdString() << " opened";
    return window;
}

QRect CaptureDesktopTest::OpenSite(const QString& window, const QByteArray& path) {
    const QRect geometry = WindowGeometry(window);
    // The address box fills the middle of the cool bar's second row.
    constexpr int kAddressBoxMiddle = 137;
    // A window that has only just come up on a busy machine may not take the first click and
    // keys yet: the address is typed again until the site is asked for.
    constexpr int kTries = 6;
    bool asked = false;
    for (int attempt = 0; attempt < kTries && !asked; ++attempt) {
        ClickMouse(geometry.topLeft() + QPoint(geometry.width() / 2, kAddressBoxMiddle));
        Xdotool({"key", "ctrl+a"});
        Xdotool({"type", Site(path)});
        Xdotool({"key", "Return"});
        // 60000 / 6 gives 10000 ms for each try, so all tries together wait no longer than one
        // page wait. The loop ends as soon as the server logs a request for the path.
        asked = WaitUntil([&] { return RequestsFor(path) > 0; }, kPageWaitMs / kTries);
    }
    EXPECT_TRUE(asked) << "the site was asked for " << path.constData();
    EXPECT_TRUE(WaitUntil([&] { return VisibleWindow(captureTitle_) == window; }, kPageWaitMs))
        << "the caption lost its \" (Loading...)\"";
    QRect field;
    EXPECT_TRUE(WaitUntil(
        [&] {
            return !(field = AreaOfColour(Screenshot(geometry), kFieldColour, geometry)).isEmpty();
        },
        kPageWaitMs))
        << "the search field was painted";
    // Empty when the field was never painted; callers take an empty rectangle as failure.
    return field;
}

namespace {

// The border's colour just outside the field's left edge. The field's own border is as wide
// as the marks, so marking it moves nothing.
QRgb BorderOf(const QRect& field) {
    return PixelAt(QPoint(field.left() - 1, field.center().y()));
}

bool WaitForBorder(const QRect& field, QRgb colour) {
    // Polls for up to 20 s.
    return WaitUntil([&] { return BorderOf(field) == colour; }, 20000);
}

}  // namespace

// The border goes from green to yellow on hover, back to green on leaving, to yellow on hovering
// again, and to red on the click. The click lands where the pointer already is, the field's
// middle.
void CaptureDesktopTest::ChooseField(const QRect& field) {
    EXPECT_EQ(BorderOf(field), kOwnBorder);
    EXPECT_TRUE(MovePointer(field.center()));
    EXPECT_TRUE(WaitForBorder(field, kYellow)) << "hovered";
    EXPECT_TRUE(MovePointer(field.bottomLeft() + QPoint(0, 60)));
    EXPECT_TRUE(WaitForBorder(field, kOwnBorder)) << "left";
    EXPECT_TRUE(MovePointer(field.center()));
    EXPECT_TRUE(WaitForBorder(field, kYellow)) << "hovered again";
    Xdotool({"click", "1"});
    EXPECT_TRUE(WaitForBorder(field, kRed)) << "chosen";
}

// Measured on the window as it first shows (its design size): the buttons' middles from its
// top right corner.
QPoint CaptureDesktopTest::OkButton(const QString& window) {
    return WindowGeometry(window).topRight() + QPoint(-138, 497);
}

QPoint CaptureDesktopTest::CancelButton(const QString& window) {
    return WindowGeometry(window).topRight() + QPoint(-50, 497);
}

QRect CaptureDesktopTest::OkArea(const QString& window) {
    // A 60 x 20 rectangle centred on OK's middle, the part whose look changes when OK is enabled.
    return QRect(OkButton(window) - QPoint(30, 10), QSize(60, 20));
}

bool CaptureDesktopTest::WaitForOkEnabled(const QString& window) {
    // The window keeps its place between searches, so OK looks disabled as it did last time.
    return WaitUntil([&] { return Screenshot(OkArea(window)) != disabledOk_; }, kPageWaitMs);
}

QString CaptureDesktopTest::AddEngineFrom(const QByteArray& path) {
    const QString manager = OpenManager();
    ClickAddButton(manager);
    const QString window = WaitForCaptureWindow(QStringLiteral("Add Search"));
    // The early returns come after an EXPECT has already failed, and they still give the caller
    // the open manager.
    if (window.isEmpty()) return manager;
    const QRect field = OpenSite(window, path);
    if (field.isEmpty()) return manager;
    // OK is enabled once the window has heard of the chosen field, which may come after the
    // page marked it: wait until the button no longer looks as it did disabled.
    const QRect geometry = WindowGeometry(window);
    EXPECT_TRUE(WaitUntil([&] { return CountOfColour(Screenshot(geometry), kSiteIconColour) > 0; },
                          kPageWaitMs))
        << "the site's icon was shown";
    // Taken once the site's icon is shown and before a field is chosen, so it is OK's disabled
    // look for this page.
    disabledOk_ = Screenshot(OkArea(window));
    ChooseField(field);
    EXPECT_TRUE(WaitForOkEnabled(window)) << "OK was enabled";
    // Counted before OK is pressed; the wait below needs the stored count to rise above it.
    const int engines = EngineCount();
    ClickMouse(OkButton(window));
    EXPECT_TRUE(WaitUntil([&] { return EngineCount() > engines; }, kPageWaitMs))
        << "the engine was stored";
    EXPECT_TRUE(WaitUntil([&] { return VisibleWindow(captureTitle_).isEmpty(); }, kPageWaitMs))
        << "the capture window closed";
    return manager;
}

void CaptureDesktopTest::EditByDoubleClickOnIcon(const QString& manager) {
    ASSERT_FALSE(ActivateWindow(QStringLiteral("Search Manager")).isEmpty());
    // The list scrolls to the engine listed last; a selected row's icon is tinted, so the one
    // before it is selected.
    Xdotool({"key", "End"});
    Xdotool({"key", "Up"});
    const QRect area = WindowGeometry(manager);
    QRect icon;
    ASSERT_TRUE(WaitUntil(
        [&] { return !(icon = AreaOfColour(Screenshot(area), kSiteIconColour, area)).isEmpty(); },
        10000))
        << "the engine's icon is listed";
    EXPECT_TRUE(MovePointer(icon.center()));
    // A double click with 80 ms between its two clicks, on the icon's middle.
    Xdotool({"click", "--repeat", "2", "--delay", "80", "1"});
    const QString window = WaitForCaptureWindow(QStringLiteral("Edit Search"));
    ASSERT_FALSE(window.isEmpty());
    const QRect geometry = WindowGeometry(window);
    QRect field;
    ASSERT_TRUE(WaitUntil(
        [&] {
            return !(field = AreaOfColour(Screenshot(geometry), kFieldColour, geometry)).isEmpty();
        },
        kPageWaitMs))
        << "the engine's page was opened";
    // Edit Search marks the recorded field itself; nothing is hovered or clicked before the red
    // border is expected.
    EXPECT_TRUE(WaitForBorder(field, kRed)) << "the recorded field is chosen";
    ASSERT_TRUE(WaitForOkEnabled(window)) << "OK was enabled";
    ClickMouse(OkButton(window));
    EXPECT_TRUE(WaitUntil([&] { return VisibleWindow(captureTitle_).isEmpty(); }, kPageWaitMs))
        << "the capture window closed";
}

std::optional<kv::EngineRecord> CaptureDesktopTest::LastEngine() {
    kv::EngineStore store;
    // Opens the store file anew on each call, apart from the running program's own handle. It
    // gives nullopt when the store cannot be opened or holds no engines.
    if (!store.OpenStore(TempHome::Current().StorePath())) return std::nullopt;
    const std::vector<kv::ListedEngine> engines = store.Catalogue().EnginesByOrder();
    if (engines.empty()) return std::nullopt;
    return store.Catalogue().Engine(engines.back().id);
}

int CaptureDesktopTest::EngineCount() {
    kv::EngineStore store;
    // Gives -1 when the store cannot be opened, which differs from any real count.
    if (!store.OpenStore(TempHome::Current().StorePath())) return -1;
    return store.Catalogue().Count();
}

QString CaptureDesktopTest::SearchWithLastEngine(const QString& words) {
    // The number of launches so far; the launch at index before is the first one made by this
    // search.
    const int before = static_cast<int>(browser->Received().size());
    // The same Ctrl+Alt hotkey the application grabs at start, which shows the search window.
    Xdotool({"key", "ctrl+alt+a"});
    EXPECT_FALSE(WaitForActiveWindow(kSearchWindowName).isEmpty());
    EXPECT_TRUE(PressKeyForPopups("Down", 1));
    Xdotool({"key", "End"});
    EXPECT_TRUE(PressKeyForPopups("Return", 0));
    Xdotool({"type", words});
    Xdotool({"key", "Return"});
    EXPECT_TRUE(browser->WaitForCount(before + 1, 15000));
    return browser->Received().value(before);
}

}  // namespace kvtest
