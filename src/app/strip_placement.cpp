/*
 * Decides how the search strip reaches its place from the desktop session and whether an X display
 * is there, applies that choice to the process, and writes the compositor config line for desktops
 * that place windows by rule. ChoosePlacement only maps its inputs to a choice;
 * PrepareStripPlacement feeds it the live session and the DISPLAY variable and sets environment
 * and application ID, so it has to run before the QApplication is made. CompositorRule reuses
 * PlaceForPosition, treating the whole output as the work area.
 */
#include "app/strip_placement.h"

#include "platform/desktop_app_id.h"
#include "platform/platform_log.h"
#include "ui/search/window_placement.h"

#include <QGuiApplication>

namespace kv {
namespace {

// The strip's window title: the rule leaves the program's other windows alone. The application
// ID is the one the desktop's portals know the program by.
const QString kStripTitle = QStringLiteral("Diridezi Virure Revero");
const QString kAppId = QLatin1String(kDesktopAppId);

}  // namespace

PlacementChoice ChoosePlacement(const DesktopSession& session, bool hasXDisplay) {
    // Any session other than Wayland places the strip itself, with no platform forced.
    if (session.type != SessionType::kWayland) return {StripPlacement::kSelfPlaced, false};
    switch (session.desktop) {
        case DesktopKind::kSway:
        case DesktopKind::kHyprland:
            return {StripPlacement::kCompositorRule, false};
        case DesktopKind::kGnome:
        case DesktopKind::kKde:
        case DesktopKind::kOther:
            break;
    }
    // GNOME, KDE and other Wayland desktops: with DISPLAY set, Qt is sent through XWayland so the
    // strip can place itself, e.g. GNOME Wayland with DISPLAY set gives {kSelfPlaced, true};
    // without it the compositor decides.
    if (hasXDisplay) return {StripPlacement::kSelfPlaced, true};
    return {StripPlacement::kCompositorDecides, false};
}

PlacementChoice PrepareStripPlacement() {
    const PlacementChoice choice =
        ChoosePlacement(CurrentDesktopSession(), !qEnvironmentVariableIsEmpty("DISPLAY"));
    // Set whatever the choice, so compositor window rules have the application ID to match.
    QGuiApplication::setDesktopFileName(kAppId);
    if (!choice.forceXcb) return choice;
    const QString chosen = qEnvironmentVariable("QT_QPA_PLATFORM");
    // Only an unset variable is filled in; a user value beginning with "xcb" is kept silently, any
    // other is kept and only logged.
    if (chosen.isEmpty()) {
        qputenv("QT_QPA_PLATFORM", "xcb");
    } else if (!chosen.startsWith(QLatin1String("xcb"))) {
        qCWarning(lcPlatform) << "QT_QPA_PLATFORM is" << chosen
                              << "- the search strip cannot place itself on this desktop";
    }
    return choice;
}

QString CompositorRule(DesktopKind desktop, int code, QSize outputSize, QSize stripSize,
                       QPoint customPlace) {
    // The output starts at 0,0, so the place is relative to the output's top-left corner, as a
    // compositor rule expects.
    const WorkArea output{0, 0, outputSize.width(), outputSize.height()};
    const std::optional<QPoint> place = PlaceForPosition(code, output, stripSize, customPlace);
    // A code with no place gives an empty rule, as for desktops that need none.
    if (!place) return {};
    switch (desktop) {
        case DesktopKind::kSway:
            // The title is anchored with ^ and $, so only a window with exactly the strip's title
            // matches.
            return QStringLiteral(
                       "for_window [app_id=\"%1\" title=\"^%2$\"] floating enable, "
                       "sticky enable, move position %3 %4")
                .arg(kAppId, kStripTitle)
                .arg(place->x())
                .arg(place->y());
        case DesktopKind::kHyprland:
            // Hyprland takes one windowrulev2 line per action, so the three lines repeat the same
            // class and title match.
            return QStringLiteral(
                       "windowrulev2 = float, class:^(%1)$, title:^(%2)$\n"
                       "windowrulev2 = pin, class:^(%1)$, title:^(%2)$\n"
                       "windowrulev2 = move %3 %4, class:^(%1)$, title:^(%2)$")
                .arg(kAppId, kStripTitle)
                .arg(place->x())
                .arg(place->y());
        default:
            return {};
    }
}

}  // namespace kv
