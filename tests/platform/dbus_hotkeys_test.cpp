/*
 * Runs the hotkey code against fake session-bus services started from Python scripts. The fakes
 * record each call they receive and can emit signals on request. The probe tests check which
 * services ProbeHotkeyServices finds, and that ChooseHotkeyMechanism falls back to the command
 * line when it finds none. The portal tests check that each Grab creates a session and binds one
 * shortcut in it, that Activated presses only for the matching session and shortcut, and that
 * refusals leave no hotkey. The kglobalaccel tests check the registered action, the key code that
 * is set, and the unregister call.
 */
#include "fake_bus_services.h"
#include "platform/dbus/hotkey_services_probe.h"
#include "platform/dbus/kglobalaccel_hotkeys.h"
#include "platform/dbus/portal_global_hotkeys.h"
#include "platform/dbus/portal_request.h"
#include "platform/desktop_session.h"

#include <QJsonObject>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

namespace kv {
namespace {

using kvtest::FakeBusService;
using kvtest::TestSessionBus;

// Modifier bits in the form Grab takes them; kCtrl | kAlt is 3.
constexpr int kAlt = 1, kCtrl = 2;
constexpr int kWaitMs = 15000;
// The same wait as a chrono duration, the form PortalGlobalHotkeys takes for how long to wait for
// a portal answer.
constexpr std::chrono::milliseconds kAnswerWait{kWaitMs};
const QString kAppId = QStringLiteral("example.ostrevane.Korvalen");
const QString kDescription = QStringLiteral("Show or hide the search strip");

// The fake records each call as an object whose args member holds that call's arguments in order.
QJsonArray Args(const QJsonValue& call) {
    return call.toObject().value(QStringLiteral("args")).toArray();
}

// One shortcut entry in the form the portal receives it: the id "hotkey-N" with a description and
// a preferred trigger. For example, id 2 gives "hotkey-2".
QJsonArray ExpectedShortcuts(int id, const char* trigger) {
    return QJsonArray{
        QJsonArray{QStringLiteral("hotkey-%1").arg(id),
                   QJsonObject{{"description", kDescription}, {"preferred_trigger", trigger}}}};
}

// The IDs the spy has seen, once it holds at least `count` and the newest is `last`. The fake
// sends signals in order, so every signal sent before that last one has been handled by then,
// and one wrongly taken for a press shows up in the list.
std::vector<int> PressesUpTo(QSignalSpy& spy, qsizetype count, int last) {
    auto ids = [&spy] {
        std::vector<int> seen;
        for (const QList<QVariant>& press : spy) seen.push_back(press.value(0).toInt());
        return seen;
    };
    // Loops until the spy holds at least count signals and the newest id equals last, or until a
    // wait times out. On time-out it returns what it has, so the comparison fails and shows the
    // list.
    while (spy.size() < count || ids().back() != last) {
        if (!spy.wait(kWaitMs)) break;
    }
    return ids();
}

// Run once with and once without the fake's registry. Without it, the probe's first call is Get
// rather than Register. Either way, only the portal's shortcuts are found.
TEST(HotkeyServicesProbe, RegistersTheAppIdFirstThenFindsThePortalsShortcuts) {
    for (bool registry : {true, false}) {
        SCOPED_TRACE(registry);
        FakeBusService portal(QStringLiteral("fake_portal.py"), QLatin1String(kPortalService),
                              registry ? QStringList() : QStringList{"--no-registry"});
        ASSERT_TRUE(portal.Started());
        const HotkeyServices services = ProbeHotkeyServices(TestSessionBus(), kAppId);
        EXPECT_TRUE(services.portalShortcuts);
        EXPECT_FALSE(services.kGlobalAccel);
        const QJsonArray calls = portal.Calls();
        ASSERT_FALSE(calls.isEmpty());
        if (registry) {
            EXPECT_EQ(calls[0].toObject().value("method"), "Register");
            EXPECT_EQ(Args(calls[0])[0], kAppId);
        } else {
            EXPECT_EQ(calls[0].toObject().value("method"), "Get");
        }
    }
}

// No fake service is started, so the test bus has nothing to find.
TEST(HotkeyServicesProbe, AnEmptyBusLeavesTheCommandLine) {
    const HotkeyServices services = ProbeHotkeyServices(TestSessionBus(), kAppId);
    EXPECT_FALSE(services.portalShortcuts);
    EXPECT_FALSE(services.kGlobalAccel);
    EXPECT_EQ(ChooseHotkeyMechanism({SessionType::kWayland, DesktopKind::kGnome}, services),
              HotkeyMechanism::kCommandLine);
}

TEST(PortalGlobalHotkeys, BindsEachHotkeyOnceInASessionOfItsOwnAndPressesOnActivation) {
    FakeBusService portal(QStringLiteral("fake_portal.py"), QLatin1String(kPortalService));
    ASSERT_TRUE(portal.Started());
    PortalGlobalHotkeys hotkeys(TestSessionBus(), kDescription, kAnswerWait);
    ASSERT_TRUE(hotkeys.Grab(1, kCtrl | kAlt, 'A'));
    ASSERT_TRUE(hotkeys.Grab(2, kCtrl, 123));
    EXPECT_FALSE(hotkeys.Grab(2, kCtrl, 'B'));  // the ID is in use
    EXPECT_EQ(hotkeys.Mechanism(), HotkeyMechanism::kPortal);

    const QJsonArray creates = portal.CallsTo(QStringLiteral("CreateSession"));
    const QJsonArray binds = portal.CallsTo(QStringLiteral("BindShortcuts"));
    // The third Grab reused id 2 and made no bus call, so there are exactly two sessions and two
    // binds.
    ASSERT_EQ(creates.size(), 2);
    ASSERT_EQ(binds.size(), 2);
    QStringList sessions;
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        // These triggers show how keys are mapped: 'A' with Ctrl and Alt becomes CTRL+ALT+a, and
        // key 123 with Ctrl becomes CTRL+F12.
        const QJsonArray shortcuts = ExpectedShortcuts(i + 1, i == 0 ? "CTRL+ALT+a" : "CTRL+F12");
        const QJsonObject options = Args(creates[i])[0].toObject();
        EXPECT_FALSE(options.value("handle_token").toString().isEmpty());
        const QString token = options.value("session_handle_token").toString();
        ASSERT_FALSE(token.isEmpty());
        // For KDE 5.27 and 6.0, which read the shortcuts here.
        EXPECT_EQ(options.value("shortcuts").toArray(), shortcuts);

        const QJsonArray bind = Args(binds[i]);
        sessions << bind[0].toString();
        // The session path passed to BindShortcuts must end in the session_handle_token this
        // client chose in CreateSession.
        EXPECT_TRUE(sessions.last().endsWith(QLatin1Char('/') + token))
            << bind[0].toString().toStdString();
        EXPECT_EQ(bind[1].toArray(), shortcuts);
        // BindShortcuts carries a request handle token of its own as its fourth argument.
        EXPECT_FALSE(Args(binds[i])[3].toObject().value("handle_token").toString().isEmpty());
    }
    EXPECT_NE(sessions[0], sessions[1]);

    QSignalSpy pressed(&hotkeys, &GlobalHotkeys::Pressed);
    // Four signals are sent: one for a foreign session, one for a shortcut not bound in that
    // session, then the two real presses. Only ids 1 and 2 may come through, in that order.
    const QString foreign = QStringLiteral("/org/freedesktop/portal/desktop/session/x/other");
    portal.Emit(QStringLiteral("Activated"), {foreign, QStringLiteral("hotkey-1")});
    portal.Emit(QStringLiteral("Activated"), {sessions[0], QStringLiteral("hotkey-2")});
    portal.Emit(QStringLiteral("Activated"), {sessions[0], QStringLiteral("hotkey-1")});
    portal.Emit(QStringLiteral("Activated"), {sessions[1], QStringLiteral("hotkey-2")});
    EXPECT_EQ(PressesUpTo(pressed, 2, 2), (std::vector<int>{1, 2}));

    // Ungrab closes that hotkey's session; the other keeps working.
    ASSERT_TRUE(hotkeys.Ungrab(1));
    // A second Ungrab of the same id fails and must not close anything again.
    EXPECT_FALSE(hotkeys.Ungrab(1));
    const QJsonArray closes = portal.CallsTo(QStringLiteral("Close"));
    ASSERT_EQ(closes.size(), 1);
    EXPECT_EQ(Args(closes[0])[0], sessions[0]);
    // After the close, an activation on the first session is ignored; only the press on the second
    // session adds another 2.
    portal.Emit(QStringLiteral("Activated"), {sessions[0], QStringLiteral("hotkey-1")});
    portal.Emit(QStringLiteral("Activated"), {sessions[1], QStringLiteral("hotkey-2")});
    EXPECT_EQ(PressesUpTo(pressed, 3, 2), (std::vector<int>{1, 2, 2}));
}

TEST(PortalGlobalHotkeys, ARefusedOrUnansweredRequestLeavesTheCommandLine) {
    struct Case {
        QStringList arguments;
        int binds;    // BindShortcuts calls made
        bool closed;  // the session was closed again
    };
    // Refusals answered to CreateSession happen before any bind. The same codes answered to
    // BindShortcuts come after a session exists, so that session must be closed. With -1 the fake
    // never answers, so the 500 ms wait runs out.
    const Case cases[] = {
        {{"--create-response", "1"}, 0, false}, {{"--create-response", "2"}, 0, false},
        {{"--bind-response", "1"}, 1, true},    {{"--bind-response", "2"}, 1, true},
        {{"--bind-response", "-1"}, 1, true},  // never answers
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        FakeBusService portal(QStringLiteral("fake_portal.py"), QLatin1String(kPortalService),
                              c.arguments);
        ASSERT_TRUE(portal.Started());
        PortalGlobalHotkeys hotkeys(TestSessionBus(), kDescription, std::chrono::milliseconds(500));
        EXPECT_FALSE(hotkeys.Grab(1, kCtrl | kAlt, 'A'));
        EXPECT_EQ(hotkeys.Mechanism(), HotkeyMechanism::kCommandLine);
        EXPECT_FALSE(hotkeys.Ungrab(1));
        EXPECT_EQ(portal.CallsTo(QStringLiteral("BindShortcuts")).size(), c.binds);
        EXPECT_EQ(portal.CallsTo(QStringLiteral("Close")).size(), c.closed ? 1 : 0);
    }
}

// No fake is started, so the portal service cannot be found on the test bus.
TEST(PortalGlobalHotkeys, FailsWhenThePortalIsGone) {
    PortalGlobalHotkeys hotkeys(TestSessionBus(), kDescription, kAnswerWait);
    EXPECT_FALSE(hotkeys.Grab(1, kCtrl | kAlt, 'A'));
    EXPECT_EQ(hotkeys.Mechanism(), HotkeyMechanism::kCommandLine);
}

TEST(KGlobalAccelHotkeys, SetsTheCombinationOnTheProgramsActionAndPressesIt) {
    FakeBusService accel(QStringLiteral("fake_kglobalaccel.py"),
                         QLatin1String(kKGlobalAccelService));
    ASSERT_TRUE(accel.Started());
    const HotkeyServices services = ProbeHotkeyServices(TestSessionBus(), kAppId);
    EXPECT_TRUE(services.kGlobalAccel);
    EXPECT_EQ(ChooseHotkeyMechanism({SessionType::kWayland, DesktopKind::kKde}, services),
              HotkeyMechanism::kKGlobalAccel);

    KGlobalAccelHotkeys hotkeys(TestSessionBus(), kDescription);
    ASSERT_TRUE(hotkeys.Grab(1, kCtrl | kAlt, 'A'));
    // The same four-part action id must reach both doRegister and setShortcut.
    const QJsonArray actionId{"korvalen", "hotkey-1", "Korvalen", kDescription};
    const QJsonArray registers = accel.CallsTo(QStringLiteral("doRegister"));
    ASSERT_EQ(registers.size(), 1);
    EXPECT_EQ(Args(registers[0])[0].toArray(), actionId);
    const QJsonArray sets = accel.CallsTo(QStringLiteral("setShortcut"));
    ASSERT_EQ(sets.size(), 1);
    EXPECT_EQ(Args(sets[0])[0].toArray(), actionId);
    // Qt's Ctrl | Alt | Key_A.
    EXPECT_EQ(Args(sets[0])[1].toArray(), (QJsonArray{0x04000000 | 0x08000000 | 0x41}));

    QSignalSpy pressed(&hotkeys, &GlobalHotkeys::Pressed);
    // hotkey-7 was never grabbed, so only the hotkey-1 press counts.
    accel.Emit(QStringLiteral("Pressed"), {QStringLiteral("korvalen"), QStringLiteral("hotkey-7")});
    accel.Emit(QStringLiteral("Pressed"), {QStringLiteral("korvalen"), QStringLiteral("hotkey-1")});
    EXPECT_EQ(PressesUpTo(pressed, 1, 1), (std::vector<int>{1}));

    ASSERT_TRUE(hotkeys.Ungrab(1));
    const QJsonArray unregisters = accel.CallsTo(QStringLiteral("unregister"));
    ASSERT_EQ(unregisters.size(), 1);
    EXPECT_EQ(Args(unregisters[0]), (QJsonArray{"korvalen", "hotkey-1"}));
}

// With --taken, the fake treats the combination as taken. Grab then unregisters the action it
// registered, exactly once, and leaves nothing for Ungrab to remove.
TEST(KGlobalAccelHotkeys, ATakenCombinationFailsAndLeavesNothingRegistered) {
    FakeBusService accel(QStringLiteral("fake_kglobalaccel.py"),
                         QLatin1String(kKGlobalAccelService), {QStringLiteral("--taken")});
    ASSERT_TRUE(accel.Started());
    KGlobalAccelHotkeys hotkeys(TestSessionBus(), kDescription);
    EXPECT_FALSE(hotkeys.Grab(1, kCtrl | kAlt, 'A'));
    EXPECT_EQ(accel.CallsTo(QStringLiteral("unregister")).size(), 1);
    EXPECT_FALSE(hotkeys.Ungrab(1));
}

}  // namespace
}  // namespace kv
