/*
 * Checks the fixed list of keys offered for a hotkey: its length, sampled entries, and the
 * unbroken runs of digits, letters and function keys between those samples. It then checks that no
 * code repeats and that each code maps to an X11 keysym exactly when it is not the [None] entry.
 * Last, it checks that the X11 hotkey backend reports itself unavailable and refuses to grab or
 * release keys when the program is not running on the xcb platform.
 */
#include "platform/hotkey_keys.h"
#include "platform/x11/x11_global_hotkeys.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

#include <set>

namespace kv {
namespace {

TEST(HotkeyKeyList, HoldsTheKeysInOrderWithTheirCodes) {
    const std::vector<KeyListEntry>& keys = HotkeyKeyList();
    // 54 is one [None], ten digits, 26 letters, twelve function keys and five navigation keys, so
    // every position in the table below depends on this count.
    ASSERT_EQ(keys.size(), 54u);
    struct Expected {
        size_t position;
        const char* text;
        int virtualKey;
    };
    const Expected table[] = {
        {0, "[None]", 0},      {1, "0", 48},        {5, "4", 52},     {10, "9", 57},
        {11, "A", 65},         {12, "B", 66},       {36, "Z", 90},    {37, "F1", 112},
        {46, "F10", 121},      {48, "F12", 123},    {49, "HOME", 36}, {50, "INSERT", 45},
        {51, "PAGE DOWN", 34}, {52, "PAGE UP", 33}, {53, "END", 35},
    };
    for (const Expected& e : table) {
        SCOPED_TRACE(e.position);
        EXPECT_EQ(keys[e.position].text, QString::fromLatin1(e.text));
        EXPECT_EQ(keys[e.position].virtualKey, e.virtualKey);
    }
    // Between the sampled positions the texts and codes run on without gaps.
    for (size_t i = 1; i <= 10; ++i) {
        // Digits: position i holds the text of i-1 with code 47+i, so position 1 is "0" with 48
        // and position 10 is "9" with 57.
        EXPECT_EQ(keys[i].text, QString::number(i - 1));
        EXPECT_EQ(keys[i].virtualKey, 47 + static_cast<int>(i));
    }
    for (size_t i = 11; i <= 36; ++i) {
        // Letters: position i holds the letter i-11 places after A with code 54+i, so position 11
        // is A with 65 and position 36 is Z with 90.
        EXPECT_EQ(keys[i].text, QString(QChar(static_cast<char16_t>('A' + i - 11))));
        EXPECT_EQ(keys[i].virtualKey, 54 + static_cast<int>(i));
    }
    for (size_t i = 37; i <= 48; ++i) {
        // Function keys: position i holds F(i-36) with code 75+i, so position 37 is F1 with 112
        // and position 48 is F12 with 123.
        EXPECT_EQ(keys[i].text, QStringLiteral("F%1").arg(i - 36));
        EXPECT_EQ(keys[i].virtualKey, 75 + static_cast<int>(i));
    }
}

TEST(HotkeyKeyList, EveryKeyButNoneHasAnX11KeyAndNoCodeRepeats) {
    std::set<int> seen;
    for (const KeyListEntry& key : HotkeyKeyList()) {
        SCOPED_TRACE(key.text.toStdString());
        // insert reports false for a value already in the set, so any repeated code fails here,
        // including a second 0.
        EXPECT_TRUE(seen.insert(key.virtualKey).second);
        if (key.virtualKey == 0) {
            EXPECT_EQ(X11GlobalHotkeys::KeysymForVirtualKey(key.virtualKey), 0u);
        } else {
            EXPECT_NE(X11GlobalHotkeys::KeysymForVirtualKey(key.virtualKey), 0u);
        }
    }
}

TEST(X11GlobalHotkeys, FailsCleanlyWithoutAnX11Display) {
    // Under xcb a real display is open and the backend could work, so the failure path can only be
    // checked without one.
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        GTEST_SKIP() << "started with an X11 display";
    }
    X11GlobalHotkeys hotkeys;
    EXPECT_FALSE(hotkeys.IsAvailable());
    EXPECT_FALSE(hotkeys.Grab(1, GlobalHotkeys::kControl | GlobalHotkeys::kAlt, 'A'));
    EXPECT_FALSE(hotkeys.Ungrab(1));
}

}  // namespace
}  // namespace kv
