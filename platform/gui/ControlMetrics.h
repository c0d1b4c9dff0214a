#pragma once

// The sizes the host draws controls with, in pixels of the font in use: ControlPainter draws by
// them, and the host's measure of captions (message boxes sizing themselves, the layout check of
// the templates) counts by them, so that what fits by the measure is what the user sees whole.

#include "platform/DialogTemplate.h"

namespace vq {

// The vertical frame padding of a one-line control drawn in a rectangle of this height: frames
// fit the template's rectangle (a 12-pixel font in a 12-unit edit leaves 3 pixels).
float FramePaddingFor(float height, float fontSize);
// A check box's or radio button's: the box is as wide as its frame is high, and a box without a
// caption shrinks to fit a rectangle narrower than that.
float TogglePaddingFor(float width, float height, float fontSize, bool captioned);
// Combo boxes and drop-down lists: the template's height is the dropped list's; the closed
// control is a frame no taller than a 22-pixel one, with this padding.
float ClosedFramePadding(float height, float fontSize);
// How far a group box's caption lies from its left and right edges.
float GroupCaptionInset();
// What a control of the kind draws beside its caption on the same line (a check box's box and
// the gap after it, a button's padding on both sides).
float CaptionChrome(ControlKind kind, float height, float fontSize);
// The height of a window's title bar, and what it draws beside its caption (the close box).
float TitleBarHeight(float fontSize);
float TitleChrome(float fontSize);
// The least height that shows a one-line caption of the kind whole.
float CaptionHeight(ControlKind kind, float fontSize);

}  // namespace vq
