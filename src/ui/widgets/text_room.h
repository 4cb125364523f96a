#pragma once

#include <QRect>
#include <QSize>
#include <QString>

class QWidget;

namespace kv {

// Controls placed at the design's fixed places were sized for the design's narrow font; the
// fonts of a Linux desktop are wider. These tell how much room a control's text needs and make
// that room in a window.

// The text a control shows, without the mnemonic markers; empty for a control without text.
QString ShownText(const QWidget& widget);

// The size a control needs to show its whole text at its font: a label's text (wrapped at its
// width where it wraps), a button's or check box's caption with its indicator, a frame's
// title. Never smaller than the control is.
QSize TextRoom(const QWidget& widget);

// Where a label draws its text, in its parent's coordinates; the place of any other control.
QRect TextPlace(const QWidget& widget);

// Grows the controls of `window` that stand at fixed places until each shows its whole text
// and no label's text runs into another control, keeping the design's places otherwise. The
// room a control needs is made at its right or bottom edge: what lies beyond that edge moves
// on, what spans it grows, and the frame or window around it grows by as much. Controls in a
// layout are left to their layout; frames in a layout get at least the size they grew to.
// A window of fixed size keeps a fixed, larger size. Call it once the window is built.
void FitTexts(QWidget* window);

}  // namespace kv
