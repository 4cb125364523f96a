#pragma once

// Steps of adding a search engine through the real programs in a desktop session, shared by
// the end-to-end test and the capture benchmark: the tray menu, the search manager's Add
// button, the capture browser driven with the real mouse and keyboard.
#include "desktop_driver.h"
#include "store/engine_catalogue.h"
#include "support/http_server.h"

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QRgb>

#include <optional>

namespace kvtest {

inline constexpr int kPageWaitMs = 60000;

// Colours no window of the programs shows: the fixture site's search field and its icon.
inline constexpr QRgb kFieldColour = 0xFF11C9BB;
inline constexpr QRgb kSiteIconColour = 0xFFC9118F;
// The field's own border, and the marks of a hovered and of a chosen field.
inline constexpr QRgb kOwnBorder = 0xFF008000;
inline constexpr QRgb kYellow = 0xFFFFFF00;
inline constexpr QRgb kRed = 0xFFFF0000;

// A 16 x 16 PNG of the site icon's colour.
QByteArray SiteIconPng();
// A site page with one form: its start tag, the fields before the search field "q", the
// fields after it. The page declares the site icon at "pics/site.png".
QByteArray SitePage(const QByteArray& formStartTag, const QByteArray& fieldsBefore,
                    const QByteArray& fieldsAfter);

QImage Screenshot(const QRect& area);
QRgb PixelAt(const QPoint& at);
// The smallest rectangle around every pixel of `colour` in the shot (taken of `area`), in
// screen coordinates; empty when there is none.
QRect AreaOfColour(const QImage& shot, QRgb colour, const QRect& area);
// How many pixels of the shot have `colour`.
int CountOfColour(const QImage& shot, QRgb colour);
// Where the opaque pixels of `pattern` are shown in the shot of `area`: the pattern's top
// left on the screen.
std::optional<QPoint> FindPattern(const QImage& shot, const QImage& pattern, const QRect& area);
void ClickMouse(const QPoint& at);

// Runs korvalen against a local site whose pages the test sets.
class CaptureDesktopTest : public DesktopTest {
protected:
    void SetUp() override;

    QString Site(const QByteArray& path) const;
    int RequestsFor(const QByteArray& target) const;

    // The search manager from the tray menu; gives its window.
    QString OpenManager();
    // The middle of the manager's Add button, found on the screen by its picture.
    static std::optional<QPoint> FindAddButton(const QString& manager);
    void ClickAddButton(const QString& manager);
    // Waits for the capture window named `title` to be shown, active and done loading.
    QString WaitForCaptureWindow(const QString& title);
    // Types the site's address into the capture window's address box and presses Enter;
    // waits for its page to load and its search field to be painted. Gives the field's place
    // on the screen, inside its border.
    QRect OpenSite(const QString& window, const QByteArray& path);
    // Hovers, leaves and clicks the field, checking its border each time.
    void ChooseField(const QRect& field);
    // The OK and Cancel buttons of the capture window.
    static QPoint OkButton(const QString& window);
    static QPoint CancelButton(const QString& window);
    // Tray menu > "Manage Searches..." > Add > the site's page > its search field > OK, and the
    // capture window has closed. Gives the manager's window, left open.
    QString AddEngineFrom(const QByteArray& path);

    // Double-clicks the engine whose icon is the fixture site's in the manager's list, waits
    // for "Edit Search" to open its page with the recorded field chosen, and presses OK.
    void EditByDoubleClickOnIcon(const QString& manager);

    // The engine listed last, read from the store as the next start would.
    static std::optional<kv::EngineRecord> LastEngine();
    static int EngineCount();

    // Hotkey, the last engine of the strip's list, the words, Enter; gives what the browser
    // was handed.
    QString SearchWithLastEngine(const QString& words);

    LocalHttpServer server;

private:
    static QRect OkArea(const QString& window);
    bool WaitForOkEnabled(const QString& window);

    QString captureTitle_;
    // The OK button as it looks disabled, taken before the first field was chosen.
    QImage disabledOk_;
};

}  // namespace kvtest
