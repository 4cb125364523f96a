#pragma once

#include "support/fake_browser.h"
#include "support/qt_printers.h"

#include <QPoint>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace kvtest {

// Pumps events until `condition` holds or `timeoutMs` ran out.
bool WaitUntil(const std::function<bool()>& condition, int timeoutMs);
// Runs xdotool and gives its output; `exitCode` receives its exit code.
QString Xdotool(const QStringList& arguments, int* exitCode = nullptr);
// The first visible window whose name is exactly `name`; empty when there is none.
QString VisibleWindow(const QString& name);
QString ActiveWindowName();
// A window's place on the screen and its size; empty when it is not there.
QRect WindowGeometry(const QString& window);
// Where a window's own area (inside any frame) is on the screen.
QRect WindowOnScreen(const QString& window);
// Waits until the window named `name` is shown and has the keyboard focus; gives its id, or
// an empty text when that did not happen in time.
QString WaitForActiveWindow(const QString& name, int timeoutMs = 20000);
// The same, but gives the window the focus, as a click on it would, once it is shown.
QString ActivateWindow(const QString& name, int timeoutMs = 20000);
// How many of the program's menus and drop-down lists are open.
int OpenPopups();
// Presses a key and waits until the number of open popups is `popupsAfter`.
bool PressKeyForPopups(const QString& key, int popupsAfter, int timeoutMs = 10000);
// Where the pointer is on the screen.
QPoint PointerPosition();
// Moves the pointer to a place on the screen; true once it is there.
bool MovePointer(const QPoint& to);
// Clicks inside a window at a fraction of its size (the dialogs keep their design proportions).
// The pointer has reached the place before the button goes down; the click is kept apart in
// time from the previous one, so that two never make a double click.
void ClickAt(const QString& window, double xFraction, double yFraction, int button = 1);

inline const QString kSearchWindowName = QStringLiteral("Diridezi Virure Revero");

// Runs the real program in the current desktop session in the test's temporary home, as a
// person starting it from a menu would, with a recording default browser.
class DesktopTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Marks the program as started before, so no tutorial or welcome balloon appears.
    static void SkipFirstStart();
    void Start(QProcess& process);
    void StartAndWaitForTray(QProcess& process);
    void StartAndWaitForTray() { StartAndWaitForTray(korvalen); }
    // The tray icon's window: the program's only small mapped window.
    QString TrayIconWindow();
    // Whether a window has been taken into the notification area (reparented from the root).
    static bool IsEmbedded(const QString& window);
    void ClickTrayIcon(int button);
    // Opens the tray menu, presses the given keys one after the other and waits until the menu
    // has closed.
    void ChooseFromTrayMenu(const QStringList& keys);
    // Ends the program as a log-out does and checks that it ended by itself, with code 0.
    void Terminate();
    // The store is left closed: no journal or other file of an open database beside it.
    void ExpectStoreClosed();
    QString SettingsText();

    std::unique_ptr<FakeBrowser> browser;
    // The program Start runs: this build's, unless a test installed one elsewhere.
    QString korvalenProgram = qEnvironmentVariable("KV_KORVALEN");
    QProcess korvalen;
    QProcess second;
};

}  // namespace kvtest
