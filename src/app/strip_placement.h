#pragma once

#include "platform/desktop_session.h"

#include <QPoint>
#include <QSize>
#include <QString>

namespace kv {

// How the search strip gets to its place on this desktop.
enum class StripPlacement {
    // An X11 window that moves itself: the six positions, docking and the grips all work. Also
    // on GNOME and KDE Wayland sessions, where the program runs through XWayland for this.
    kSelfPlaced,
    // Native Wayland on sway and Hyprland, where no window may place itself (an XWayland one
    // neither): the compositor places it through a window rule the user adds to its config.
    kCompositorRule,
    // Native Wayland on another desktop without XWayland: the compositor decides.
    kCompositorDecides,
};

struct PlacementChoice {
    StripPlacement placement = StripPlacement::kSelfPlaced;
    // Qt is to use its X11 platform (XWayland) although the session is Wayland.
    bool forceXcb = false;
};

// The one place that decides, from the session and whether an X display (XWayland) is there.
PlacementChoice ChoosePlacement(const DesktopSession& session, bool hasXDisplay);

// Applies the choice for this process before the QApplication is made: the Qt platform, and
// the application ID Wayland compositors match window rules against (the .desktop file's name). A
// platform the user chose through QT_QPA_PLATFORM is kept.
PlacementChoice PrepareStripPlacement();

// The line for the compositor's config that puts the strip of `stripSize` at position `code`
// (see PositionCode) on an output of `outputSize`; empty where the desktop needs none.
QString CompositorRule(DesktopKind desktop, int code, QSize outputSize, QSize stripSize,
                       QPoint customPlace);

}  // namespace kv
