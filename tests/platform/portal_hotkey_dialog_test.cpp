// The hotkey dialog after the desktop portal refused the shortcut at start-up: its OK asks the
// portal again, in a new session, instead of leaving the user with the command line until the
// next start.
#include "fake_bus_services.h"
#include "platform/dbus/hotkey_services_probe.h"
#include "platform/dbus/portal_global_hotkeys.h"
#include "platform/dbus/portal_request.h"
#include "platform/hotkey.h"
#include "platform/paths.h"
#include "settings/settings_record.h"
#include "settings/settings_store.h"
#include "store/engine_store.h"
#include "support/qt_printers.h"
#include "support/temp_home.h"
#include "ui/dialogs/frm_hot_key.h"

#include <QJsonObject>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>

namespace kv {
namespace {

using kvtest::FakeBusService;

constexpr std::chrono::milliseconds kAnswerWait{15000};

QString SessionOf(const QJsonValue& bindCall) {
    return bindCall.toObject().value(QStringLiteral("args")).toArray()[0].toString();
}

TEST(PortalHotkeyDialog, OkAsksTheRefusingPortalAgainInANewSession) {
    struct Case {
        QStringList portalArguments;
        bool grantedOnRetry;
        int bindsAfterOk;  // BindShortcuts calls in all
    };
    const Case cases[] = {
        {{"--bind-response", "1,0"}, true, 2},    // the shortcut was cancelled, then allowed
        {{"--create-response", "1,0"}, true, 1},  // the session was cancelled, then allowed
        {{"--bind-response", "2,0"}, true, 2},    // refused for another reason, then allowed
        {{"--bind-response", "1"}, false, 2},     // cancelled again
    };
    EngineStore store;
    SettingsRecord record;
    SettingsStore persistence{store, record, UserConfigFile()};
    persistence.Attach();
    const QString path = kvtest::TempHome::Current().StorePath();
    ASSERT_TRUE(store.CreateStore(path));
    ASSERT_TRUE(store.OpenStore(path));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.portalArguments.join(QLatin1Char(' ')).toStdString());
        FakeBusService portal(QStringLiteral("fake_portal.py"), QLatin1String(kPortalService),
                              c.portalArguments);
        ASSERT_TRUE(portal.Started());
        record = SettingsRecord{};

        // As the program starts: it asks what the bus offers, then uses the portal.
        ASSERT_TRUE(
            ProbeHotkeyServices(kvtest::TestSessionBus(), QStringLiteral("x.y.Z")).portalShortcuts);
        PortalGlobalHotkeys backend(kvtest::TestSessionBus(), QStringLiteral("Show"), kAnswerWait);
        HotKey hotKey(backend);
        // As at start-up: the saved hotkey, refused.
        ASSERT_FALSE(hotKey.AddHotkey(1, record.HotkeyModifiers, record.HotkeyVirtualKey));
        ASSERT_EQ(hotKey.Mechanism(), HotkeyMechanism::kCommandLine);
        ASSERT_EQ(portal.CallsTo(QStringLiteral("CreateSession")).size(), 1);

        QStringList messages;
        frmHotKey dialog(record, persistence, hotKey,
                         [&messages](QMessageBox::Icon, const QString&, const QString& text) {
                             messages << text;
                         });
        dialog.show();
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("cmdOk")), Qt::LeftButton);

        EXPECT_EQ(portal.CallsTo(QStringLiteral("CreateSession")).size(), 2);
        const QJsonArray binds = portal.CallsTo(QStringLiteral("BindShortcuts"));
        EXPECT_EQ(binds.size(), c.bindsAfterOk);
        if (c.grantedOnRetry) {
            EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
            EXPECT_EQ(dialog.result(), QDialog::Accepted);
            EXPECT_FALSE(dialog.isVisible());
            EXPECT_EQ(hotKey.Mechanism(), HotkeyMechanism::kPortal);
            // The hotkey works through the session the retry opened.
            ASSERT_FALSE(binds.isEmpty());
            QSignalSpy pressed(&hotKey, &HotKey::HotkeyPressed);
            portal.Emit(QStringLiteral("Activated"), {SessionOf(binds.last()), "hotkey-1"});
            EXPECT_TRUE(pressed.wait(15000));
        } else {
            EXPECT_EQ(messages,
                      QStringList{"The hotkey is already taken. Please select a new hotkey."});
            EXPECT_TRUE(dialog.isVisible()) << "the user chooses again, or cancels";
            EXPECT_EQ(hotKey.Mechanism(), HotkeyMechanism::kCommandLine);
        }
    }
}

}  // namespace
}  // namespace kv
