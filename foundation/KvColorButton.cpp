/*
 * Paints a button in layers, later ones covering earlier ones. Draw fetches the control's current
 * text at each call and leaves the painting to DrawItem, which builds on FillFace and DrawLabel.
 * The settings supply the face colour at construction only, so a later change there does not reach
 * an existing button unless its owner assigns faceColor.
 */
#include "foundation/KvColorButton.h"

#include "foundation/KvPanelSettings.h"
#include "platform/AppContext.h"

namespace {

vq::ColorRef DefaultFace() {
    const KvPanelSettings* settings = vq::Context().Find<KvPanelSettings>();
    return settings ? static_cast<vq::ColorRef>(settings->ButtonFace()) : 0xF0F0F0;
}

}  // namespace

KvColorButton::KvColorButton() : faceColor(DefaultFace()) {}

void KvColorButton::FillFace(vq::DrawSurface& surface, const vq::Rect& rect, vq::ColorRef color) {
    surface.FillRect(rect, color);
}

void KvColorButton::DrawLabel(vq::DrawSurface& surface, const vq::Rect& rect, vq::ColorRef color,
                              std::string_view text) {
    surface.DrawText(rect, text, color, vq::TextCenter | vq::TextVCenter | vq::TextSingleLine);
}

void KvColorButton::DrawItem(vq::DrawSurface& surface, std::string_view label,
                             const DrawState& state) {
    const vq::Rect& r = state.rect;
    FillFace(surface, r, faceColor);
    DrawLabel(surface, r, textColor, label);
    surface.DrawEdge(r, vq::EdgeStyle::Raised);
    if (state.focused) {
        if (state.pressed) {
            // The raised edge is already on the surface, so the face is filled again to cover it;
            // that also wipes the label, which is drawn once more.
            FillFace(surface, r, faceColor);
            DrawLabel(surface, r, textColor, label);
            surface.DrawEdge(r, vq::EdgeStyle::Sunken);
        }
        surface.DrawFocusRect(r.Deflated(4));
    } else if (state.disabled) {
        DrawLabel(surface, r, disabledTextColor, label);
    }
}

void KvColorButton::Draw(vq::DrawSurface& surface, const vq::Control& control,
                         const DrawState& state) {
    DrawItem(surface, control.Text(), state);
}
