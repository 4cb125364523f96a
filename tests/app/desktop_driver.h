#pragma once

#include "support/fake_browser.h"
#include "support/qt_printers.h"

#include <QProcess>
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
// Clicks inside a window at a fraction of its size (the dialogs keep their design proportions).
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
    void ClickTrayIcon(int button);
    // Opens the tray menu and presses the given keys one after the other.
    void ChooseFromTrayMenu(const QStringList& keys);
    void Terminate();
    QString SettingsText();

    std::unique_ptr<FakeBrowser> browser;
    QProcess korvalen;
    QProcess second;
};

}  // namespace kvtest
