/*
 * Checks, as tables of cases, which way of keeping the search strip at its place ChoosePlacement
 * picks for each session type, desktop and presence of an X display. It also checks the exact
 * window-rule text CompositorRule writes for a desktop, position code, output size, strip size and
 * custom point. The rule tests compare the full text, so any change to the rule's wording,
 * application ID or window title shows up here.
 */
#include "app/strip_placement.h"
#include "ui/search/window_placement.h"

#include <gtest/gtest.h>

namespace kv {
namespace {

// One row of the choice table. Its name becomes the test's suffix, so each name must be unique and
// a valid test name; placement and forceXcb are the expected outcome.
struct ChoiceCase {
    const char* name;
    SessionType type;
    DesktopKind desktop;
    bool hasXDisplay;
    StripPlacement placement;
    bool forceXcb;
};

class ChoosePlacementTest : public testing::TestWithParam<ChoiceCase> {};

// Per the table, sway and Hyprland always get a compositor rule and never force xcb, whatever the
// X display. Other Wayland desktops place the strip themselves through xcb when an X display
// exists, and leave it to the compositor when none does. X11 and unknown sessions place it
// themselves directly.
TEST_P(ChoosePlacementTest, PicksTheWayThatKeepsTheStripAtItsPlace) {
    const ChoiceCase& c = GetParam();
    const PlacementChoice choice = ChoosePlacement({c.type, c.desktop}, c.hasXDisplay);
    EXPECT_EQ(choice.placement, c.placement);
    EXPECT_EQ(choice.forceXcb, c.forceXcb);
}

INSTANTIATE_TEST_SUITE_P(
    Sessions, ChoosePlacementTest,
    testing::Values(ChoiceCase{"X11Gnome", SessionType::kX11, DesktopKind::kGnome, true,
                               StripPlacement::kSelfPlaced, false},
                    ChoiceCase{"UnknownSession", SessionType::kUnknown, DesktopKind::kOther, true,
                               StripPlacement::kSelfPlaced, false},
                    ChoiceCase{"WaylandGnome", SessionType::kWayland, DesktopKind::kGnome, true,
                               StripPlacement::kSelfPlaced, true},
                    ChoiceCase{"WaylandKde", SessionType::kWayland, DesktopKind::kKde, true,
                               StripPlacement::kSelfPlaced, true},
                    ChoiceCase{"WaylandGnomeWithoutXWayland", SessionType::kWayland,
                               DesktopKind::kGnome, false, StripPlacement::kCompositorDecides,
                               false},
                    ChoiceCase{"SwayWithXWayland", SessionType::kWayland, DesktopKind::kSway, true,
                               StripPlacement::kCompositorRule, false},
                    ChoiceCase{"Sway", SessionType::kWayland, DesktopKind::kSway, false,
                               StripPlacement::kCompositorRule, false},
                    ChoiceCase{"Hyprland", SessionType::kWayland, DesktopKind::kHyprland, true,
                               StripPlacement::kCompositorRule, false},
                    ChoiceCase{"OtherWaylandWithXWayland", SessionType::kWayland,
                               DesktopKind::kOther, true, StripPlacement::kSelfPlaced, true},
                    ChoiceCase{"OtherWayland", SessionType::kWayland, DesktopKind::kOther, false,
                               StripPlacement::kCompositorDecides, false}),
    [](const testing::TestParamInfo<ChoiceCase>& info) { return std::string(info.param.name); });

// The expected top-left corner of the strip for one position code.
struct RuleCase {
    int code;
    QPoint place;
};

// A 1920 x 1080 output and a 400 x 30 strip.
TEST(CompositorRuleTest, SwayRuleMovesTheStripWhereTheProgramWouldPlaceIt) {
    // Each expected point follows from these sizes. Bottom right is (1920 - 400, 1080 - 30) =
    // (1520, 1050), the centre is half of that, (760, 525), and the custom code passes the given
    // point through unchanged.
    const QSize output(1920, 1080), strip(400, 30);
    const QPoint custom(123, 456);
    for (const RuleCase& c : {RuleCase{kCenter, {760, 525}}, RuleCase{kRightBottom, {1520, 1050}},
                              RuleCase{kLeftBottom, {0, 1050}}, RuleCase{kRightTop, {1520, 0}},
                              RuleCase{kLeftTop, {0, 0}}, RuleCase{kCustom, custom}}) {
        EXPECT_EQ(CompositorRule(DesktopKind::kSway, c.code, output, strip, custom),
                  QStringLiteral(
                      "for_window [app_id=\"example.ostrevane.Korvalen\" title=\"^Diridezi Virure "
                      "Revero$\"] floating enable, sticky enable, move position %1 %2")
                      .arg(c.place.x())
                      .arg(c.place.y()))
            << "position " << c.code;
    }
}

// Hyprland gets three separate lines, float, pin and move, each matching the same class and title;
// the move uses the same bottom-right arithmetic, 1520 1050.
TEST(CompositorRuleTest, HyprlandRuleFloatsPinsAndMovesTheStrip) {
    EXPECT_EQ(
        CompositorRule(DesktopKind::kHyprland, kRightBottom, {1920, 1080}, {400, 30}, {}),
        QStringLiteral(
            "windowrulev2 = float, class:^(example.ostrevane.Korvalen)$, title:^(Diridezi Virure "
            "Revero)$\n"
            "windowrulev2 = pin, class:^(example.ostrevane.Korvalen)$, title:^(Diridezi Virure "
            "Revero)$\n"
            "windowrulev2 = move 1520 1050, class:^(example.ostrevane.Korvalen)$, "
            "title:^(Diridezi Virure Revero)$"));
}

// A desktop with no rule mechanism and a position code outside the named ones both give an empty
// string rather than a partial rule.
TEST(CompositorRuleTest, NoRuleWhereTheDesktopNeedsNoneOrThePositionIsUnknown) {
    EXPECT_TRUE(
        CompositorRule(DesktopKind::kGnome, kLeftTop, {1920, 1080}, {400, 30}, {}).isEmpty());
    EXPECT_TRUE(CompositorRule(DesktopKind::kSway, 9, {1920, 1080}, {400, 30}, {}).isEmpty());
}

}  // namespace
}  // namespace kv
