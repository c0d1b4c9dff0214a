/*
 * Turns the drawing calls of controls and windows into ImGui draw-list primitives, moving the
 * caller's coordinates by the origin. The constructor pushes a clip rectangle and the destructor
 * pops it, so a surface must end before any clip pushed earlier on the same list is popped. The
 * text size starts as the font's own pixel size and then stays as SelectFont last set it.
 */
#include "platform/gui/ImGuiSurface.h"

#include <string>

#include "platform/gui/GuiFonts.h"

namespace vq {
namespace {

constexpr ColorRef kHighlight = 0xFFFFFF;
constexpr ColorRef kLight = 0xE3E3E3;
constexpr ColorRef kShadow = 0xA0A0A0;
constexpr ColorRef kDarkShadow = 0x696969;

}  // namespace

ImU32 ToImColor(ColorRef color, int alpha) {
    return IM_COL32(RedOf(color), GreenOf(color), BlueOf(color), alpha);
}

ImGuiSurface::ImGuiSurface(ImDrawList& list, GuiFonts& fonts, ImVec2 origin, ImVec2 size, int dpi)
    : list_(list), fonts_(fonts), origin_(origin), dpi_(dpi), fontPixels_(fonts.PixelSize()) {
    // The last argument intersects this clip with the one already on the list, so a surface inside
    // a scrolled window cannot draw past the visible part.
    list_.PushClipRect(origin, {origin.x + size.x, origin.y + size.y}, true);
}

ImGuiSurface::~ImGuiSurface() {
    list_.PopClipRect();
}

void ImGuiSurface::FillRect(const Rect& r, ColorRef color) {
    if (r.IsEmpty()) return;
    list_.AddRectFilled(At(r.x, r.y), At(r.Right(), r.Bottom()), ToImColor(color));
}

void ImGuiSurface::DrawText(const Rect& r, std::string_view text, ColorRef color, unsigned format) {
    fonts_.Want(text);
    ImFont* font = fonts_.Font();
    const char* begin = text.data();
    const char* end = begin + text.size();
    const bool singleLine = (format & TextSingleLine) != 0;
    // A wrap width of 0 turns wrapping off; other text breaks at the rectangle's width.
    const float wrap = singleLine ? 0.0f : static_cast<float>(r.width);
    const ImVec2 size = font->CalcTextSizeA(fontPixels_, 1e9f, wrap, begin, end);
    float x = static_cast<float>(r.x);
    float y = static_cast<float>(r.y);
    // Text wider than the rectangle gets a negative shift: 120 pixels in a width of 100 start 10
    // pixels to the left, and the clip below cuts both ends.
    if (format & TextCenter) x += (r.width - size.x) / 2;
    if ((format & TextVCenter) && singleLine) y += (r.height - size.y) / 2;
    const ImVec4 clip(origin_.x + r.x, origin_.y + r.y, origin_.x + r.Right(),
                      origin_.y + r.Bottom());
    list_.AddText(font, fontPixels_, At(static_cast<int>(x), static_cast<int>(y)), ToImColor(color),
                  begin, end, wrap, &clip);
}

void ImGuiSurface::DrawEdge(const Rect& r, EdgeStyle style) {
    if (r.IsEmpty()) return;
    // Two lines on each side, lit from the top left as the system draws its 3-D borders.
    const bool raised = style == EdgeStyle::Raised;
    const ColorRef outerTopLeft = raised ? kLight : kShadow;
    const ColorRef outerBottomRight = raised ? kDarkShadow : kHighlight;
    const ColorRef innerTopLeft = raised ? kHighlight : kDarkShadow;
    const ColorRef innerBottomRight = raised ? kShadow : kLight;
    const auto frame = [&](const Rect& f, ColorRef topLeft, ColorRef bottomRight) {
        // The half pixels put one-pixel lines on pixel centres: with the origin at 0, x 10 and
        // width 20 give sides at 10.5 and 29.5, which cover columns 10 and 29.
        const float l = origin_.x + f.x + 0.5f, t = origin_.y + f.y + 0.5f;
        const float rr = origin_.x + f.Right() - 0.5f, b = origin_.y + f.Bottom() - 0.5f;
        list_.AddLine({l, b}, {l, t}, ToImColor(topLeft));
        list_.AddLine({l, t}, {rr, t}, ToImColor(topLeft));
        list_.AddLine({rr, t}, {rr, b + 0.5f}, ToImColor(bottomRight));
        list_.AddLine({l, b}, {rr, b}, ToImColor(bottomRight));
    };
    frame(r, outerTopLeft, outerBottomRight);
    frame(r.Deflated(1), innerTopLeft, innerBottomRight);
}

void ImGuiSurface::DrawFocusRect(const Rect& r) {
    if (r.IsEmpty()) return;
    // Every other pixel along the border, in the text colour.
    const ImU32 color = ToImColor(0);
    const auto dot = [&](int x, int y) { list_.AddRectFilled(At(x, y), At(x + 1, y + 1), color); };
    for (int x = r.x; x < r.Right(); x += 2) {
        dot(x, r.y);
        dot(x, r.Bottom() - 1);
    }
    for (int y = r.y; y < r.Bottom(); y += 2) {
        dot(r.x, y);
        dot(r.Right() - 1, y);
    }
}

void ImGuiSurface::SelectFont(std::string_view, int points) {
    // Points to pixels at the screen's resolution.
    fontPixels_ = points > 0 ? points * dpi_ / 72.0f : fonts_.PixelSize();
}

}  // namespace vq
