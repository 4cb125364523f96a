#include "platform/hotkey.h"
#include "platform/hotkey_keys.h"
#include "platform/x11/x11_global_hotkeys.h"

#include <QKeyEvent>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <cstdlib>

namespace kv {
namespace {

constexpr int kCtrlAlt = GlobalHotkeys::kControl | GlobalHotkeys::kAlt;
constexpr int kWaitMs = 5000;

// Types keys through the XTEST extension, as a user at the keyboard would; blanks separate
// key strokes.
void Type(const QString& keys) {
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"),
                  QStringList{QStringLiteral("key")} + keys.split(QLatin1Char(' ')));
    ASSERT_TRUE(xdotool.waitForFinished(kWaitMs)) << "xdotool did not finish";
    ASSERT_EQ(xdotool.exitCode(), 0) << xdotool.readAllStandardError().toStdString();
}

// A focused window that records the keys reaching it: what no grab took arrives here.
class KeyCatcher : public QWidget {
public:
    KeyCatcher() {
        resize(200, 100);
        show();
        activateWindow();
    }
    QList<int> keys;

protected:
    void keyPressEvent(QKeyEvent* event) override { keys.append(event->key()); }
};

// A second X client: grabs keys on the root window the way another program would.
class OtherClient {
public:
    OtherClient() : connection_(xcb_connect(nullptr, nullptr)) {
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
        symbols_ = xcb_key_symbols_alloc(connection_);
    }
    ~OtherClient() {
        xcb_key_symbols_free(symbols_);
        xcb_disconnect(connection_);
    }
    bool Ok() const { return xcb_connection_has_error(connection_) == 0; }
    xcb_keycode_t Keycode(xcb_keysym_t keysym) {
        xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols_, keysym);
        const xcb_keycode_t code = codes != nullptr ? codes[0] : 0;
        std::free(codes);
        return code;
    }
    // True when the server granted the grab.
    bool Grab(xcb_keysym_t keysym, uint16_t modifiers) {
        xcb_generic_error_t* error = xcb_request_check(
            connection_, xcb_grab_key_checked(connection_, 1, root_, modifiers, Keycode(keysym),
                                              XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        std::free(error);
        return error == nullptr;
    }
    void Ungrab(xcb_keysym_t keysym, uint16_t modifiers) {
        std::free(xcb_request_check(
            connection_, xcb_ungrab_key_checked(connection_, Keycode(keysym), root_, modifiers)));
    }
    // The modifier and lock state of the keyboard as the server keeps it.
    uint16_t KeyboardState() {
        xcb_query_pointer_reply_t* reply =
            xcb_query_pointer_reply(connection_, xcb_query_pointer(connection_, root_), nullptr);
        const uint16_t mask = reply != nullptr ? reply->mask : 0;
        std::free(reply);
        return mask;
    }

private:
    xcb_connection_t* connection_;
    xcb_window_t root_ = 0;
    xcb_key_symbols_t* symbols_ = nullptr;
};

constexpr uint16_t kXCtrlAlt = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1;
// Under Xvfb's default keymap NumLock is Mod2.
constexpr uint16_t kXNumLock = XCB_MOD_MASK_2;

class GlobalHotkeysTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(hotkeys_.IsAvailable()) << "needs an X11 display";
        ASSERT_TRUE(QTest::qWaitForWindowActive(&catcher_, kWaitMs));
    }

    // Types the keys and waits until the focused window has them: by then any grab of ours
    // that matched has had its press delivered too.
    void TypeAndSettle(const QString& keys) {
        const qsizetype before = catcher_.keys.size();
        Type(keys);
        // A grabbed combination never reaches the window, so mark the end with a free key.
        Type(QStringLiteral("space"));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return catcher_.keys.size() > before && catcher_.keys.back() == Qt::Key_Space; },
            kWaitMs));
        QCoreApplication::processEvents();  // queued presses
    }
    bool WindowGot(int qtKey) const { return catcher_.keys.contains(qtKey); }

    X11GlobalHotkeys hotkeys_;
    KeyCatcher catcher_;
};

TEST_F(GlobalHotkeysTest, GrabbedCombinationRaisesPressedAndNeverReachesTheWindow) {
    QSignalSpy pressed(&hotkeys_, &GlobalHotkeys::Pressed);
    ASSERT_TRUE(hotkeys_.Grab(1, kCtrlAlt, 'A'));

    Type(QStringLiteral("ctrl+alt+a"));
    ASSERT_TRUE(pressed.wait(kWaitMs));
    ASSERT_EQ(pressed.count(), 1);
    EXPECT_EQ(pressed.at(0).at(0).toInt(), 1);

    // Other modifiers, or none, are a different combination.
    TypeAndSettle(QStringLiteral("a ctrl+a ctrl+alt+shift+a"));
    EXPECT_EQ(pressed.count(), 1);
    EXPECT_TRUE(WindowGot(Qt::Key_A));
}

TEST_F(GlobalHotkeysTest, FiresWithNumLockAndCapsLockOn) {
    OtherClient probe;
    ASSERT_TRUE(probe.Ok());
    QSignalSpy pressed(&hotkeys_, &GlobalHotkeys::Pressed);
    ASSERT_TRUE(hotkeys_.Grab(7, kCtrlAlt | GlobalHotkeys::kShift, 112));

    Type(QStringLiteral("Num_Lock"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return (probe.KeyboardState() & kXNumLock) != 0; }, kWaitMs));
    Type(QStringLiteral("ctrl+alt+shift+F1"));
    ASSERT_TRUE(pressed.wait(kWaitMs));

    Type(QStringLiteral("Caps_Lock"));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return (probe.KeyboardState() & XCB_MOD_MASK_LOCK) != 0; }, kWaitMs));
    Type(QStringLiteral("ctrl+alt+shift+F1"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return pressed.count() == 2; }, kWaitMs));

    Type(QStringLiteral("Num_Lock Caps_Lock"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return (probe.KeyboardState() & 0xff) == 0; }, kWaitMs));
    Type(QStringLiteral("ctrl+alt+shift+F1"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return pressed.count() == 3; }, kWaitMs));
    for (const QList<QVariant>& args : pressed) {
        EXPECT_EQ(args.at(0).toInt(), 7);
    }
}

TEST_F(GlobalHotkeysTest, AfterUngrabTheKeysGoToTheFocusedWindow) {
    QSignalSpy pressed(&hotkeys_, &GlobalHotkeys::Pressed);
    ASSERT_TRUE(hotkeys_.Grab(1, kCtrlAlt, 'A'));
    ASSERT_TRUE(hotkeys_.Ungrab(1));
    EXPECT_FALSE(hotkeys_.Ungrab(1));

    TypeAndSettle(QStringLiteral("ctrl+alt+a"));
    EXPECT_TRUE(WindowGot(Qt::Key_A));
    EXPECT_EQ(pressed.count(), 0);

    // Free for other programs again, in every lock state.
    OtherClient other;
    EXPECT_TRUE(other.Grab(XK_a, kXCtrlAlt));
    EXPECT_TRUE(other.Grab(XK_a, kXCtrlAlt | kXNumLock | XCB_MOD_MASK_LOCK));
}

TEST_F(GlobalHotkeysTest, CombinationHeldByAnotherProgramFailsAndHoldsNothing) {
    OtherClient other;
    ASSERT_TRUE(other.Ok());
    // The other program holds only the NumLock variant: every other variant would be granted
    // to us, and a failed Grab must give those back.
    ASSERT_TRUE(other.Grab(XK_a, kXCtrlAlt | kXNumLock));

    EXPECT_FALSE(hotkeys_.Grab(1, kCtrlAlt, 'A'));
    EXPECT_FALSE(hotkeys_.Ungrab(1));

    other.Ungrab(XK_a, kXCtrlAlt | kXNumLock);
    for (uint16_t lock : {uint16_t{0}, kXNumLock, uint16_t{XCB_MOD_MASK_LOCK}}) {
        EXPECT_TRUE(other.Grab(XK_a, kXCtrlAlt | lock)) << "variant " << lock << " left grabbed";
    }
    other.Ungrab(XK_a, XCB_MOD_MASK_ANY);

    // Once the other program lets go, the same combination can be had.
    EXPECT_TRUE(hotkeys_.Grab(1, kCtrlAlt, 'A'));
}

TEST_F(GlobalHotkeysTest, RefusesWhatCannotBeRegistered) {
    struct Case {
        const char* what;
        int modifiers;
        int virtualKey;
    };
    const Case cases[] = {
        {"key code 0 ([None])", kCtrlAlt, 0},
        {"a code without a key", kCtrlAlt, 7},
        {"a code past F12", kCtrlAlt, 124},
        {"an unknown modifier bit", kCtrlAlt | 16, 'A'},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(hotkeys_.Grab(1, c.modifiers, c.virtualKey)) << c.what;
    }
    // None of them took the ID.
    EXPECT_TRUE(hotkeys_.Grab(1, kCtrlAlt, 'A'));

    EXPECT_FALSE(hotkeys_.Grab(1, kCtrlAlt, 'B')) << "an ID in use";
    EXPECT_FALSE(hotkeys_.Grab(2, kCtrlAlt, 'A')) << "a combination held under another ID";
    EXPECT_TRUE(hotkeys_.Grab(2, kCtrlAlt, 'B'));
}

TEST_F(GlobalHotkeysTest, EveryKeyOfTheKeyListCanBeGrabbedAndReleased) {
    for (const KeyListEntry& key : HotkeyKeyList()) {
        if (key.virtualKey == 0) {
            continue;
        }
        SCOPED_TRACE(key.text.toStdString());
        EXPECT_TRUE(hotkeys_.Grab(3, kCtrlAlt | GlobalHotkeys::kWin, key.virtualKey));
        EXPECT_TRUE(hotkeys_.Ungrab(3));
    }
}

TEST_F(GlobalHotkeysTest, DestroyingTheBackendReleasesItsGrabs) {
    {
        X11GlobalHotkeys second;
        ASSERT_TRUE(second.Grab(1, kCtrlAlt, 'Z'));
    }
    OtherClient other;
    EXPECT_TRUE(other.Grab(XK_z, kXCtrlAlt));
}

class HotKeyTest : public GlobalHotkeysTest {
protected:
    HotKey control_{hotkeys_};
};

TEST_F(HotKeyTest, PauseSwallowsPressesUntilLifted) {
    QSignalSpy backendPressed(&hotkeys_, &GlobalHotkeys::Pressed);
    QSignalSpy pressed(&control_, &HotKey::HotkeyPressed);
    ASSERT_TRUE(control_.AddHotkey(1, kCtrlAlt, 'A'));
    EXPECT_FALSE(control_.Pause());

    control_.SetPause(true);
    Type(QStringLiteral("ctrl+alt+a"));
    // The control's own handler was connected first, so it has run once the spy sees it.
    ASSERT_TRUE(backendPressed.wait(kWaitMs));
    EXPECT_EQ(pressed.count(), 0);

    control_.SetPause(false);
    Type(QStringLiteral("ctrl+alt+a"));
    ASSERT_TRUE(pressed.wait(kWaitMs));
    EXPECT_EQ(pressed.at(0).at(0).toInt(), 1);
}

TEST_F(HotKeyTest, UpdateMovesTheIdToTheNewCombination) {
    QSignalSpy pressed(&control_, &HotKey::HotkeyPressed);
    ASSERT_TRUE(control_.AddHotkey(1, kCtrlAlt, 'A'));
    ASSERT_TRUE(control_.UpdateHotkey(1, kCtrlAlt, 'B'));

    TypeAndSettle(QStringLiteral("ctrl+alt+a"));
    EXPECT_EQ(pressed.count(), 0);
    EXPECT_TRUE(WindowGot(Qt::Key_A));
    Type(QStringLiteral("ctrl+alt+b"));
    ASSERT_TRUE(pressed.wait(kWaitMs));
    EXPECT_EQ(pressed.at(0).at(0).toInt(), 1);
}

TEST_F(HotKeyTest, UpdateFailures) {
    // Nothing to delete: nothing is added either.
    EXPECT_FALSE(control_.UpdateHotkey(2, kCtrlAlt, 'C'));
    EXPECT_FALSE(control_.DeleteHotkey(2));

    // The new combination is taken: the old one is gone all the same.
    OtherClient other;
    ASSERT_TRUE(other.Grab(XK_d, kXCtrlAlt));
    ASSERT_TRUE(control_.AddHotkey(1, kCtrlAlt, 'A'));
    EXPECT_FALSE(control_.UpdateHotkey(1, kCtrlAlt, 'D'));
    EXPECT_FALSE(control_.DeleteHotkey(1));
    EXPECT_TRUE(other.Grab(XK_a, kXCtrlAlt));
}

}  // namespace
}  // namespace kv
