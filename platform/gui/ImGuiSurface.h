#pragma once

// The drawing surface of owner-drawn controls and self-painting windows, on an ImGui draw list.
// Coordinates are the caller's client coordinates (origin at 0, 0); the surface adds the
// client area's place on the screen and clips to it. Every font face is the one IPA Gothic;
// the point size is kept.

#include <imgui.h>

#include "platform/DrawSurface.h"

namespace vq {

class GuiFonts;

ImU32 ToImColor(ColorRef color, int alpha = 255);

class ImGuiSurface : public DrawSurface {
public:
    // origin: the client area's top-left corner on the screen; clip: its size.
    ImGuiSurface(ImDrawList& list, GuiFonts& fonts, ImVec2 origin, ImVec2 size, int dpi);
    ~ImGuiSurface() override;
    ImGuiSurface(const ImGuiSurface&) = delete;
    ImGuiSurface& operator=(const ImGuiSurface&) = delete;

    void FillRect(const Rect& rect, ColorRef color) override;
    void DrawText(const Rect& rect, std::string_view text, ColorRef color,
                  unsigned format) override;
    void DrawEdge(const Rect& rect, EdgeStyle style) override;
    void DrawFocusRect(const Rect& rect) override;
    void SelectFont(std::string_view face, int points) override;

private:
    ImVec2 At(int x, int y) const { return {origin_.x + x, origin_.y + y}; }

    ImDrawList& list_;
    GuiFonts& fonts_;
    ImVec2 origin_;
    int dpi_;
    float fontPixels_;
};

}  // namespace vq
