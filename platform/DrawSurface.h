#pragma once

// What owner-drawn controls and self-painting windows draw on. The GUI host implements it on its
// drawing layer; tests record the calls. Colours are 0x00BBGGRR values, as stored in the
// settings and in the panels' colour tables.

#include <cstdint>
#include <string_view>

namespace vq {

using ColorRef = std::uint32_t;

constexpr ColorRef MakeColorRef(int red, int green, int blue) {
    return static_cast<ColorRef>((red & 0xFF) | ((green & 0xFF) << 8) | ((blue & 0xFF) << 16));
}
constexpr int RedOf(ColorRef c) {
    return static_cast<int>(c & 0xFF);
}
constexpr int GreenOf(ColorRef c) {
    return static_cast<int>((c >> 8) & 0xFF);
}
constexpr int BlueOf(ColorRef c) {
    return static_cast<int>((c >> 16) & 0xFF);
}

// A rectangle: left, top, width, height (in pixels or dialog units, as the owner says).
struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    int Right() const { return x + width; }
    int Bottom() const { return y + height; }
    bool IsEmpty() const { return width <= 0 || height <= 0; }
    // The rectangle shrunk by d on every side.
    Rect Deflated(int d) const { return {x + d, y + d, width - 2 * d, height - 2 * d}; }
    bool operator==(const Rect&) const = default;
};

// Text placement flags of DrawSurface::DrawText.
enum TextFormat : unsigned {
    TextLeft = 0x0,
    TextCenter = 0x1,
    TextVCenter = 0x4,
    TextSingleLine = 0x20,
};

enum class EdgeStyle { Raised, Sunken };

class DrawSurface {
public:
    virtual ~DrawSurface() = default;
    virtual void FillRect(const Rect& rect, ColorRef color) = 0;
    // Transparent background; format is a combination of TextFormat flags.
    virtual void DrawText(const Rect& rect, std::string_view text, ColorRef color,
                          unsigned format) = 0;
    // A 3-D border along the rectangle's edges.
    virtual void DrawEdge(const Rect& rect, EdgeStyle style) = 0;
    // The dotted keyboard-focus frame.
    virtual void DrawFocusRect(const Rect& rect) = 0;
    // Font for the following texts: face name and size in points.
    virtual void SelectFont(std::string_view face, int points) = 0;
};

}  // namespace vq
