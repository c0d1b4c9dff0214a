/*
 * Asks for a colour as three numbers and previews it while the user types. The request's initial
 * colour is split into three members, which the base class shows in the edits. Typing recolours
 * the swatch from the edits' text alone; the members take new values only through the data
 * exchange, so Chosen gives the old colour until OK succeeds.
 */
#include "platform/ColorChooserDialog.h"

#include <cstdlib>

#include "platform/DataExchange.h"
#include "platform/MessageService.h"

namespace vq {
namespace {

DialogTemplate MakeTemplate(const ColorChooserRequest& request) {
    using C = ColorChooserDialog;
    return {C::kTemplateId,
            request.title.empty() ? "色の設定" : request.title,
            160,
            96,
            {
                {kStaticId, ControlKind::Static, "赤", {7, 9, 30, 10}},
                {C::kRed, ControlKind::Edit, "", {40, 7, 40, 12}},
                {kStaticId, ControlKind::Static, "緑", {7, 27, 30, 10}},
                {C::kGreen, ControlKind::Edit, "", {40, 25, 40, 12}},
                {kStaticId, ControlKind::Static, "青", {7, 45, 30, 10}},
                {C::kBlue, ControlKind::Edit, "", {40, 43, 40, 12}},
                {C::kSwatch, ControlKind::PushButton, "", {92, 7, 60, 48}, OwnerDraw | NoTabStop},
                {IdOk, ControlKind::PushButton, "OK", {46, 75, 50, 14}, DefaultButton},
                {IdCancel, ControlKind::PushButton, "キャンセル", {102, 75, 50, 14}},
            }};
}

// A part as typed, 0 while it is no number of 0 .. 255.
int PartOf(const std::string& text) {
    char* end = nullptr;
    // strtol stops at the first character it can't use and clamps a number too large for long, so
    // "12a" fails the end check and a very long number fails the upper limit.
    const long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || value < 0 || value > 255) return 0;
    return static_cast<int>(value);
}

}  // namespace

// Red is the low byte: 0x00FF8040 gives red 64, green 128 and blue 255.
ColorChooserDialog::ColorChooserDialog(const ColorChooserRequest& request)
    : Dialog(MakeTemplate(request)),
      red_(static_cast<int>(request.initial & 0xFF)),
      green_(static_cast<int>((request.initial >> 8) & 0xFF)),
      blue_(static_cast<int>((request.initial >> 16) & 0xFF)) {
    for (int id : {int(kRed), int(kGreen), int(kBlue)}) {
        On(Notify::Change, id, [this] { UpdateSwatch(); });
    }
}

void ColorChooserDialog::OnInitDialog() {
    // The controls are built anew at each Create, so the widget is attached here and not in the
    // constructor.
    Item(kSwatch).AttachWidget(&swatch_);
    Dialog::OnInitDialog();
    // This waits for the base call, which fills the edits it reads; text set by code sends no
    // Change.
    UpdateSwatch();
}

void ColorChooserDialog::DoDataExchange(DataExchange& dx) {
    dx.Text(kRed, red_).Range(0, 255);
    dx.Text(kGreen, green_).Range(0, 255);
    dx.Text(kBlue, blue_).Range(0, 255);
}

void ColorChooserDialog::UpdateSwatch() {
    swatch_.color = MakeColorRef(PartOf(Item(kRed).Text()), PartOf(Item(kGreen).Text()),
                                 PartOf(Item(kBlue).Text()));
}

void ColorChooserDialog::Swatch::Draw(DrawSurface& surface, const Control&,
                                      const DrawState& state) {
    surface.FillRect(state.rect, color);
    surface.DrawEdge(state.rect, EdgeStyle::Sunken);
}

}  // namespace vq
