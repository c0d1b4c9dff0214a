// The host's layout: measuring texts in the font it draws with, the check that every caption
// fits its control, and keeping the windows inside the main window when it changes its size.

#include <imgui.h>
#include <imgui_impl_opengl2.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <optional>
#include <utility>

#include "platform/Dialog.h"
#include "platform/MessageBoxDialog.h"
#include "platform/MessageService.h"
#include "platform/gui/ControlMetrics.h"
#include "platform/gui/GuiFonts.h"
#include "platform/gui/GuiHost.h"
#include "platform/gui/GuiImages.h"
#include "platform/gui/WindowPainter.h"

namespace vq {
namespace {

int Ceil(float pixels) {
    return static_cast<int>(std::ceil(pixels));
}

bool Inside(const Rect& inner, const Rect& outer) {
    return inner.x >= outer.x && inner.y >= outer.y && inner.Right() <= outer.Right() &&
           inner.Bottom() <= outer.Bottom();
}

// The text of a control that has one (lists and tab controls have items instead).
std::string CaptionOf(const Control& control) {
    return control.IsTextKind() ? control.Text() : std::string();
}

bool Overlap(const Rect& a, const Rect& b) {
    return a.x < b.Right() && b.x < a.Right() && a.y < b.Bottom() && b.y < a.Bottom();
}

std::string Describe(const Rect& r) {
    return std::to_string(r.width) + " x " + std::to_string(r.height) + " at " +
           std::to_string(r.x) + ", " + std::to_string(r.y);
}

// Controls whose caption the user reads on the control itself.
bool ShowsCaption(const Control& control) {
    switch (control.Kind()) {
        case ControlKind::Static:
        case ControlKind::GroupBox:
        case ControlKind::CheckBox:
        case ControlKind::RadioButton:
        case ControlKind::PushButton:
            return !control.Text().empty();
        default:
            return false;
    }
}

// Picture buttons and static pictures show the image of their number; a message box's picture
// is its icon, which the host draws itself.
bool NamesPicture(const Dialog& dialog, const Control& control) {
    const ControlKind kind = control.Kind();
    return control.Image() != 0 && dialog.TemplateId() != MessageBoxDialog::kTemplateId &&
           (kind == ControlKind::Picture || kind == ControlKind::PushButton) &&
           !(control.HasStyle(OwnerDraw) && control.Widget());
}

}  // namespace

// Glyphs asked for since the last frame are baked before anything is measured with them, so
// that a rarer kanji counts with its own width rather than the fallback's.
void GuiHost::PrepareFont() {
    if (inFrame_ || !fonts_->NeedsRebuild()) return;
    ImGui_ImplOpenGL2_DestroyFontsTexture();
    fonts_->Build();
    ImGui_ImplOpenGL2_CreateFontsTexture();
    // The texts that asked for the glyphs are drawn again with them.
    WantFrames();
}

float GuiHost::FontSize() const {
    return fonts_->PixelSize();
}

TextExtent GuiHost::MeasureText(std::string_view text, int wrapWidth) {
    fonts_->Want(text);
    PrepareFont();
    const ImVec2 size = fonts_->Font()->CalcTextSizeA(
        FontSize(), FLT_MAX, static_cast<float>(wrapWidth), text.data(), text.data() + text.size());
    return {Ceil(size.x), Ceil(size.y)};
}

int GuiHost::ControlWidth(ControlKind kind, std::string_view caption, int height) {
    return MeasureText(caption, 0).width +
           Ceil(CaptionChrome(kind, static_cast<float>(height), FontSize()));
}

int GuiHost::TitleWidth(std::string_view caption) {
    return MeasureText(caption, 0).width + Ceil(TitleChrome(FontSize()));
}

float GuiHost::TitleHeightOf(const Window& window) const {
    const bool titled = dynamic_cast<const Dialog*>(&window) && !window.Title().empty();
    return titled ? TitleBarHeight(FontSize()) : 0.0f;
}

void GuiHost::FollowResize(const Rect& before, const Rect& after) {
    for (Window* window : registry_.Windows()) {
        if (window->Parent()) continue;
        Rect p = window->Placement();
        // Panels lined up against the right edge stay against it.
        if (!before.IsEmpty() && p.x + p.width / 2 > before.x + before.width / 2) {
            p.x += after.Right() - before.Right();
        }
        const int title = static_cast<int>(TitleHeightOf(*window));
        p.x = std::clamp(p.x, after.x, std::max(after.x, after.Right() - p.width));
        p.y =
            std::clamp(p.y, after.y + title, std::max(after.y + title, after.Bottom() - p.height));
        window->SetPlacement(p);
    }
    if (onResize_) onResize_(after);
}

int GuiHost::TitleBarPixels() const {
    return static_cast<int>(TitleBarHeight(FontSize()));
}

int GuiHost::ScrollBarPixels() const {
    return static_cast<int>(ImGui::GetStyle().ScrollbarSize);
}

Rect GuiHost::FrameOf(const Window& window) const {
    return WindowPainter::FrameOf(window, TitleHeightOf(window), WorkArea()).frame;
}

std::vector<LayoutFault> GuiHost::CheckLayout(const Window& window) {
    std::vector<LayoutFault> faults;
    const auto* dialog = dynamic_cast<const Dialog*>(&window);
    const int templateId = dialog ? dialog->TemplateId() : 0;
    const float titleHeight = TitleHeightOf(window);
    const Rect work = WorkArea();
    const WindowFrame f = WindowPainter::FrameOf(window, titleHeight, work);
    if (!window.Parent() && !Inside(f.frame, work)) {
        faults.push_back(
            {templateId, kDialogCaption, window.Title(),
             "its frame " + Describe(f.frame) + " leaves the work area " + Describe(work)});
    }
    if (dialog && !window.Parent()) CheckReachable(*dialog, f, faults);
    if (titleHeight > 0 && TitleWidth(window.Title()) > f.frame.width) {
        faults.push_back({templateId, kDialogCaption, window.Title(),
                          "needs " + std::to_string(TitleWidth(window.Title())) +
                              " pixels of title bar, has " + std::to_string(f.frame.width)});
    }
    CheckClient(window, faults);
    return faults;
}

// A window larger than the work area scrolls; the buttons that end a dialog (OK, Cancel, its
// default button and the others of its bottom row) are to be seen without scrolling, or a user
// at a small screen has to look for them.
void GuiHost::CheckReachable(const Dialog& dialog, const WindowFrame& f,
                             std::vector<LayoutFault>& faults) {
    int lowest = -1;
    for (const Control& control : dialog.Items()) {
        if (control.IsVisible() && control.Kind() == ControlKind::PushButton) {
            lowest = std::max(lowest, DialogUnitsToPixels(control.Rectangle()).y);
        }
    }
    for (const Control& control : dialog.Items()) {
        if (!control.IsVisible() || control.Kind() != ControlKind::PushButton) continue;
        const Rect r = DialogUnitsToPixels(control.Rectangle());
        const int id = control.Id();
        if (id != IdOk && id != IdCancel && id != dialog.DefaultButton() && r.Bottom() <= lowest) {
            continue;
        }
        const bool pinned = f.pinnedTop >= 0 && r.y >= f.pinnedTop;
        if (r.Right() <= f.viewWidth && (pinned || r.Bottom() <= f.viewHeight)) continue;
        faults.push_back({dialog.TemplateId(), id, control.Text(),
                          "lies at " + Describe(r) + ", beyond the part of its window seen " +
                              "without scrolling, " + std::to_string(f.viewWidth) + " x " +
                              std::to_string(f.viewHeight),
                          true});
    }
}

void GuiHost::CheckClient(const Window& window, std::vector<LayoutFault>& faults) {
    if (const auto* dialog = dynamic_cast<const Dialog*>(&window)) CheckControls(*dialog, faults);
    const Rect client{0, 0, window.Placement().width, window.Placement().height};
    for (const Window* child : window.Children()) {
        if (!child->IsVisible()) continue;
        const auto* page = dynamic_cast<const Dialog*>(child);
        if (!Inside(child->Placement(), client)) {
            faults.push_back({page ? page->TemplateId() : 0, kDialogCaption, child->Title(),
                              "the child window " + Describe(child->Placement()) +
                                  " leaves its parent's client area " + Describe(client)});
        }
        CheckClient(*child, faults);
    }
}

void GuiHost::CheckControls(const Dialog& dialog, std::vector<LayoutFault>& faults) {
    const Rect client{0, 0, dialog.Placement().width, dialog.Placement().height};
    const float font = FontSize();
    // What each visible control shows, in template order, for the check that none lies over
    // another.
    std::vector<std::pair<const Control*, Rect>> shown;
    for (const Control& control : dialog.Items()) {
        if (!control.IsVisible()) continue;
        Rect r = DialogUnitsToPixels(control.Rectangle());
        if (r.IsEmpty()) {
            faults.push_back(
                {dialog.TemplateId(), control.Id(), control.Text(), "has no rectangle of its own"});
            continue;
        }
        const ControlKind kind = control.Kind();
        if (kind == ControlKind::ComboBox || kind == ControlKind::DropList) {
            const float padding = ClosedFramePadding(static_cast<float>(r.height), font);
            r.height = std::min(r.height, Ceil(font + 2 * padding));
        }
        const auto fault = [&](std::string problem) {
            faults.push_back(
                {dialog.TemplateId(), control.Id(), control.Text(), std::move(problem)});
        };
        if (!Inside(r, client)) {
            fault("lies at " + Describe(r) + ", outside its window's client area " +
                  Describe(client));
        }
        if (NamesPicture(dialog, control) && !images_->Find(control.Image())) {
            fault("shows image " + std::to_string(control.Image()) + ", which has no picture");
        }
        if (const std::optional<Rect> used = UsedArea(control, r)) {
            shown.emplace_back(&control, *used);
        }
        if (kind == ControlKind::Edit && control.HasStyle(MultiLine) &&
            control.HasStyle(ReadOnly)) {
            // A read-only text box shows its text wrapped inside its frame's padding, with no
            // scroll bar until it runs past the bottom: every line is to be seen.
            const ImVec2 padding = ImGui::GetStyle().FramePadding;
            const int height = MeasureText(control.Text(), r.width - Ceil(2 * padding.x)).height +
                               Ceil(2 * padding.y);
            if (!control.Text().empty() && height > r.height) {
                fault("needs " + std::to_string(height) + " pixels of height for its text, has " +
                      std::to_string(r.height));
            }
        }
        if (!ShowsCaption(control)) continue;
        const std::string text = control.Text();
        TextExtent needed{ControlWidth(kind, text, r.height), Ceil(CaptionHeight(kind, font))};
        if (kind == ControlKind::Static) {
            needed = MeasureText(text, control.HasStyle(MultiLine) ? r.width : 0);
        }
        if (needed.width > r.width || needed.height > r.height) {
            fault("needs " + std::to_string(needed.width) + " x " + std::to_string(needed.height) +
                  " pixels, has " + std::to_string(r.width) + " x " + std::to_string(r.height));
        }
    }
    // A tab control's page is framed: a control on it lies inside the frame, not over its edge.
    for (const Control& tabs : dialog.Items()) {
        if (tabs.Kind() != ControlKind::TabControl || !tabs.IsVisible()) continue;
        Rect page = DialogUnitsToPixels(tabs.Rectangle());
        const int bar = std::min(Ceil(BarHeight()), page.height);
        page = {page.x, page.y + bar, page.width, page.height - bar};
        for (const auto& [control, used] : shown) {
            const Rect r = DialogUnitsToPixels(control->Rectangle());
            if (control == &tabs || !Overlap(r, page) || Inside(r, page.Deflated(1))) continue;
            faults.push_back({dialog.TemplateId(), control->Id(), CaptionOf(*control),
                              "lies at " + Describe(r) + ", over the frame of the page " +
                                  Describe(page) + " of tab control " + std::to_string(tabs.Id())});
        }
    }
    for (std::size_t i = 0; i < shown.size(); ++i) {
        for (std::size_t j = i + 1; j < shown.size(); ++j) {
            if (!Overlap(shown[i].second, shown[j].second)) continue;
            const Control& under = *shown[i].first;
            const Control& over = *shown[j].first;
            faults.push_back({dialog.TemplateId(), over.Id(), CaptionOf(over),
                              "lies over control " + std::to_string(under.Id()) + " \"" +
                                  CaptionOf(under) + "\""});
        }
    }
}

// The part of a control that the user reads or works with: a label's text as it is drawn
// (clipped to its rectangle) and a pixel after it, a check box's or radio button's box and caption,
// the row of tabs of a tab control (its pages take the rest), the whole rectangle of the others.
// None for a group box, whose frame surrounds other controls, and for a label without text.
std::optional<Rect> GuiHost::UsedArea(const Control& control, const Rect& r) {
    const std::string text = CaptionOf(control);
    switch (control.Kind()) {
        case ControlKind::GroupBox:
            return std::nullopt;
        case ControlKind::Static: {
            if (text.empty()) return std::nullopt;
            // A third of the font's size clear of whatever follows it, or the text reads as
            // under that control or as one with the text after it.
            const TextExtent extent = MeasureText(text, control.HasStyle(MultiLine) ? r.width : 0);
            return Rect{r.x, r.y, std::min(extent.width, r.width) + Ceil(FontSize() / 3),
                        std::min(extent.height, r.height)};
        }
        case ControlKind::CheckBox:
        case ControlKind::RadioButton:
            return Rect{r.x, r.y, std::min(ControlWidth(control.Kind(), text, r.height), r.width),
                        r.height};
        case ControlKind::TabControl:
            return Rect{r.x, r.y, r.width, std::min(Ceil(BarHeight()), r.height)};
        default:
            return r;
    }
}

}  // namespace vq
