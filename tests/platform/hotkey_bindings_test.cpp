/*
 * Checks how one hotkey, given as a modifier mask and a virtual-key code, is spelled for each
 * desktop. The spellings are the portal trigger, the GNOME accelerator, the text shown to the
 * user, a sway bindsym line and a Hyprland bind line. A second test checks the guidance text shown
 * when the desktop lets no program register a hotkey. Both tests are tables.
 */
#include "platform/hotkey_bindings.h"
#include "platform/desktop_session.h"

#include <gtest/gtest.h>

namespace kv {
namespace {

// The modifier bits these functions take; rows OR them together, so Ctrl+Alt is 2 | 1 = 3.
constexpr int kAlt = 1, kCtrl = 2, kShift = 4, kWin = 8;

TEST(HotkeyBindings, SpellsTheCombinationForEachDesktop) {
    struct Case {
        int modifiers;
        int virtualKey;
        const char* portal;
        const char* gnome;
        const char* text;
        const char* sway;
        const char* hyprland;
    };
    // Modifiers always come out in the order Ctrl, Alt, Shift, Super, whatever order the bits are
    // OR'd in. Sway writes Alt as Mod1 and Super as Mod4. Letters are lowercase in bindings but
    // uppercase in the shown text. With no modifier, GNOME gives the bare key and Hyprland keeps
    // an empty field before the first comma. A key of 0, or a code outside the key list such as
    // 200, gives empty text everywhere.
    const Case cases[] = {
        {kCtrl | kAlt, 'A', "CTRL+ALT+a", "<Control><Alt>a", "Ctrl+Alt+A",
         "bindsym Ctrl+Mod1+a exec korvalen --toggle",
         "bind = CTRL ALT, a, exec, korvalen --toggle"},
        {kWin | kShift | kAlt | kCtrl, '7', "CTRL+ALT+SHIFT+LOGO+7",
         "<Control><Alt><Shift><Super>7", "Ctrl+Alt+Shift+Super+7",
         "bindsym Ctrl+Mod1+Shift+Mod4+7 exec korvalen --toggle",
         "bind = CTRL ALT SHIFT SUPER, 7, exec, korvalen --toggle"},
        {kWin, 123, "LOGO+F12", "<Super>F12", "Super+F12",
         "bindsym Mod4+F12 exec korvalen --toggle", "bind = SUPER, F12, exec, korvalen --toggle"},
        {kShift, 34, "SHIFT+Page_Down", "<Shift>Page_Down", "Shift+PAGE DOWN",
         "bindsym Shift+Page_Down exec korvalen --toggle",
         "bind = SHIFT, Page_Down, exec, korvalen --toggle"},
        {0, 45, "Insert", "Insert", "INSERT", "bindsym Insert exec korvalen --toggle",
         "bind = , Insert, exec, korvalen --toggle"},
        {kCtrl, 33, "CTRL+Page_Up", "<Control>Page_Up", "Ctrl+PAGE UP",
         "bindsym Ctrl+Page_Up exec korvalen --toggle",
         "bind = CTRL, Page_Up, exec, korvalen --toggle"},
        {kCtrl, 36, "CTRL+Home", "<Control>Home", "Ctrl+HOME",
         "bindsym Ctrl+Home exec korvalen --toggle", "bind = CTRL, Home, exec, korvalen --toggle"},
        {kCtrl, 35, "CTRL+End", "<Control>End", "Ctrl+END",
         "bindsym Ctrl+End exec korvalen --toggle", "bind = CTRL, End, exec, korvalen --toggle"},
        // No key, or one outside the list: nothing a desktop could bind.
        {kCtrl, 0, "", "", "", "", ""},
        {kCtrl, 200, "", "", "", "", ""},
    };
    for (const Case& c : cases) {
        // The last two rows have an empty portal string, so their trace lines look alike.
        SCOPED_TRACE(c.portal);
        EXPECT_EQ(PortalTrigger(c.modifiers, c.virtualKey), QString::fromLatin1(c.portal));
        EXPECT_EQ(GnomeAccelerator(c.modifiers, c.virtualKey), QString::fromLatin1(c.gnome));
        EXPECT_EQ(HotkeyText(c.modifiers, c.virtualKey), QString::fromLatin1(c.text));
        EXPECT_EQ(SwayBindsymLine(c.modifiers, c.virtualKey), QString::fromLatin1(c.sway));
        EXPECT_EQ(HyprlandBindLine(c.modifiers, c.virtualKey), QString::fromLatin1(c.hyprland));
    }
}

TEST(HotkeyBindings, GuidanceNamesTheCommandAndWhereToBindItOnEachDesktop) {
    struct Case {
        DesktopKind desktop;
        const char* mustHold;
    };
    // Each desktop's text must hold the same spelling the first table expects for Ctrl+Alt+A, set
    // in that desktop's own instructions.
    const Case cases[] = {
        {DesktopKind::kGnome,
         "Settings > Keyboard > Custom Shortcuts: add one with the command \"korvalen --toggle\" "
         "and the shortcut Ctrl+Alt+A."},
        {DesktopKind::kSway, "~/.config/sway/config:\nbindsym Ctrl+Mod1+a exec korvalen --toggle"},
        {DesktopKind::kHyprland,
         "~/.config/hypr/hyprland.conf:\nbind = CTRL ALT, a, exec, korvalen --toggle"},
        {DesktopKind::kOther, "bind Ctrl+Alt+A to the command \"korvalen --toggle\""},
    };
    for (const Case& c : cases) {
        const QString text = CommandLineGuidance(c.desktop, kCtrl | kAlt, 'A');
        SCOPED_TRACE(text.toStdString());
        // Every desktop's guidance opens with the same sentence before its specific instructions.
        EXPECT_TRUE(
            text.startsWith(QLatin1String("This desktop lets no program register a hotkey.")));
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.mustHold)));
    }
}

}  // namespace
}  // namespace kv
