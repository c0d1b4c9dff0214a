#pragma once

// A flat owner-drawn button with its own face colour: the report buttons of the calculation
// dialogs and the parameter-change buttons. The owner attaches it to a push button, gives that
// control the OwnerDraw style and changes the colours at run time; they are read at every
// drawing.

#include <string_view>

#include "foundation/KvHintBtn.h"

class KvColorButton : public KvHintBtn {
public:
    // Face colour from the settings (BTN-COLOR), 0xF0F0F0 before they exist.
    KvColorButton();

    vq::ColorRef textColor = 0;
    vq::ColorRef faceColor;
    vq::ColorRef disabledTextColor = 0x808080;

    void FillFace(vq::DrawSurface& surface, const vq::Rect& rect, vq::ColorRef color);
    // Centred on one line.
    void DrawLabel(vq::DrawSurface& surface, const vq::Rect& rect, vq::ColorRef color,
                   std::string_view text);
    // Face, label and raised edge; pressed and focused: refilled with a sunken edge; focused:
    // the focus frame 4 pixels inside; disabled (and not focused): the label again in the
    // disabled colour.
    void DrawItem(vq::DrawSurface& surface, std::string_view label, const DrawState& state);

    void Draw(vq::DrawSurface& surface, const vq::Control& control,
              const DrawState& state) override;
};
