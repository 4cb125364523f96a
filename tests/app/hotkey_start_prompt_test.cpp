// What a start shows when the saved hotkey cannot be registered: a failure is reported at every
// start, while a desktop that leaves the hotkey to its own settings gets the guidance once. A
// command socket that cannot be opened is reported too: the key bound to the command needs it.
#include "app/app_windows.h"
#include "app/application.h"
#include "app/platform_services.h"
#include "app/sys_tray.h"
#include "platform/clipboard_reader.h"
#include "platform/instance/instance_client.h"
#include "platform/paths.h"
#include "platform/single_instance.h"
#include "support/qt_printers.h"
#include "support/recording_launcher.h"
#include "ui/fake_global_hotkeys.h"

#include <QDir>
#include <QSettings>
#include <QTest>

#include <future>

#include <gtest/gtest.h>

namespace kv {
namespace {

class SilentClipboard : public ClipboardReader {
public:
    void Request() override {}
};

struct StartShown {
    QStringList boxes;
    bool hotkeyDialog = false;
};

// One start and exit of the program in the test's home, which keeps its configuration.
StartShown StartOnce(GlobalHotkeys& hotkeys) {
    kvtest::RecordingLauncher browser;
    SilentClipboard clipboard;
    SysTray tray;
    StartShown shown;
    Application app(PlatformServices{hotkeys, browser, clipboard, tray});
    app.SetMessageBoxSink(
        [&shown](QMessageBox::Icon, const QString&, const QString& text) { shown.boxes << text; });
    EXPECT_EQ(app.Main(), Application::StartResult::Running);
    if (app.Windows() != nullptr) shown.hotkeyDialog = app.Windows()->HotkeyDialog() != nullptr;
    app.ExitProgram();
    app.Shutdown();
    return shown;
}

TEST(HotkeyStartPrompt, FailuresAreReportedAtEachStartTheDesktopsOwnBindingIsExplainedOnce) {
    const QString taken =
        QStringLiteral("Unable to register hotkey:\nThe hotkey is already taken.");
    struct Case {
        const char* name;
        HotkeyMechanism mechanism;
        bool refused;
        bool failureEachStart;  // otherwise: the guidance at the first start only
    };
    const Case cases[] = {
        {"no hotkey service (sway, GNOME before 48)", HotkeyMechanism::kCommandLine, false, false},
        {"the portal refused the shortcut", HotkeyMechanism::kCommandLine, true, true},
        {"the X11 key is taken", HotkeyMechanism::kX11Grab, false, true},
        {"KDE's service has the key taken", HotkeyMechanism::kKGlobalAccel, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            // A user who ran an earlier version: not a first start, no notice pending.
            QSettings config(UserConfigFile(), QSettings::IniFormat);
            config.clear();
            config.setValue(QStringLiteral("FirstStartDone"), QStringLiteral("1"));
            config.setValue(QStringLiteral("NoTrayNoticeDone"), QStringLiteral("1"));
        }
        kvtest::FakeGlobalHotkeys hotkeys;
        hotkeys.SetMechanism(c.mechanism);
        hotkeys.SetServiceRefused(c.refused);
        // The saved default, Ctrl+Alt+A.
        hotkeys.TakeByOtherProgram(GlobalHotkeys::kControl | GlobalHotkeys::kAlt, 'A');

        const StartShown first = StartOnce(hotkeys);
        const StartShown second = StartOnce(hotkeys);
        EXPECT_TRUE(first.hotkeyDialog);
        EXPECT_EQ(second.hotkeyDialog, c.failureEachStart);
        const QStringList failure = c.failureEachStart ? QStringList{taken} : QStringList{};
        EXPECT_EQ(first.boxes, failure);
        EXPECT_EQ(second.boxes, failure);
    }
}

void LaterStartConfig() {
    QSettings config(UserConfigFile(), QSettings::IniFormat);
    config.clear();
    config.setValue(QStringLiteral("FirstStartDone"), QStringLiteral("1"));
    config.setValue(QStringLiteral("NoTrayNoticeDone"), QStringLiteral("1"));
}

TEST(HotkeyStartPrompt, ACommandSocketThatCannotBeOpenedIsReported) {
    // A folder where the socket belongs: nothing can be bound at its name.
    const QString socket = SingleInstance::DefaultSocketPath();
    ASSERT_TRUE(QDir().mkpath(socket + "/in-the-way"));
    struct Case {
        const char* name;
        HotkeyMechanism mechanism;
        bool keyIsTheCommand;
    };
    const Case cases[] = {
        {"the desktop runs the command on its key", HotkeyMechanism::kCommandLine, true},
        {"the program grabs its key itself", HotkeyMechanism::kX11Grab, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LaterStartConfig();
        kvtest::FakeGlobalHotkeys hotkeys;
        hotkeys.SetMechanism(c.mechanism);
        const StartShown shown = StartOnce(hotkeys);
        ASSERT_EQ(shown.boxes.size(), 1) << shown.boxes.join('\n').toStdString();
        const QString& box = shown.boxes.first();
        EXPECT_TRUE(
            box.contains("\"korvalen --toggle\" and \"korvalen --search\" will not reach "
                         "it"))
            << box.toStdString();
        EXPECT_TRUE(box.contains(socket)) << box.toStdString();
        EXPECT_EQ(box.contains("The key you bound"), c.keyIsTheCommand) << box.toStdString();
    }

    // With the name free again, a start has nothing to report.
    ASSERT_TRUE(QDir(socket).removeRecursively());
    LaterStartConfig();
    kvtest::FakeGlobalHotkeys hotkeys;
    hotkeys.SetMechanism(HotkeyMechanism::kX11Grab);
    EXPECT_EQ(StartOnce(hotkeys).boxes, QStringList());
}

TEST(HotkeyStartPrompt, ACommandWhileAStartBoxIsOpenIsAnsweredNotLeftWaiting) {
    {
        QSettings config(UserConfigFile(), QSettings::IniFormat);
        config.clear();
        config.setValue(QStringLiteral("FirstStartDone"), QStringLiteral("1"));
        config.setValue(QStringLiteral("NoTrayNoticeDone"), QStringLiteral("1"));
    }
    kvtest::FakeGlobalHotkeys hotkeys;
    hotkeys.SetMechanism(HotkeyMechanism::kX11Grab);
    hotkeys.TakeByOtherProgram(GlobalHotkeys::kControl | GlobalHotkeys::kAlt, 'A');
    kvtest::RecordingLauncher browser;
    SilentClipboard clipboard;
    SysTray tray;
    Application app(PlatformServices{hotkeys, browser, clipboard, tray});
    std::optional<InstanceAnswer> answer;
    // `korvalen --toggle` run while the taken-hotkey box waits for the user.
    app.SetMessageBoxSink([&answer](QMessageBox::Icon, const QString&, const QString&) {
        auto asked = std::async(std::launch::async, [] {
            return AskInstance(SingleInstance::DefaultSocketPath(),
                               {.command = InstanceRequest::Command::Toggle}, 10000);
        });
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return asked.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
            20000));
        answer = asked.get();
    });
    ASSERT_EQ(app.Main(), Application::StartResult::Running);
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->status, InstanceAnswer::Status::Answered);
    EXPECT_FALSE(answer->reply.ok);
    EXPECT_EQ(answer->reply.error,
              "Korvalen is still starting: answer the message it shows first.");
    app.ExitProgram();
    app.Shutdown();
}

}  // namespace
}  // namespace kv
