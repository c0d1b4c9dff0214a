#pragma once

// Small pictures drawn by code for picture buttons and static pictures (the tool bar's buttons,
// explanatory drawings beside input fields): RGBA words (0xAABBGGRR), rows from the top, drawn
// with a few primitives and a 3 x 5 pixel font of upper-case letters, digits and some signs.

#include <cstdint>
#include <string_view>
#include <vector>

namespace vq {

// A colour of the pictures from 0xBBGGRR: fully opaque.
constexpr std::uint32_t Opaque(std::uint32_t bgr) {
    return bgr | 0xFF000000u;
}

class PixelPicture {
public:
    // Filled with the colour; 0 is transparent.
    PixelPicture(int width, int height, std::uint32_t fill = 0);

    int Width() const { return width_; }
    int Height() const { return height_; }
    const std::vector<std::uint32_t>& Pixels() const { return pixels_; }
    std::uint32_t At(int x, int y) const;

    // Points outside the picture are left out.
    void Set(int x, int y, std::uint32_t rgba);
    void Fill(int x, int y, int width, int height, std::uint32_t rgba);
    // The outline of the rectangle, one pixel wide.
    void Frame(int x, int y, int width, int height, std::uint32_t rgba);
    // Both end points included.
    void Line(int x0, int y0, int x1, int y1, std::uint32_t rgba);
    // The outline of the circle round (cx, cy).
    void Circle(int cx, int cy, int radius, std::uint32_t rgba);
    // Text in the 3 x 5 font, each font pixel drawn as scale x scale pixels, a column of the
    // font's pixels between the characters; characters without a glyph are left blank.
    void Text(int x, int y, std::string_view text, std::uint32_t rgba, int scale = 1);
    static int TextWidth(std::string_view text, int scale = 1);

    // Hands the picture to the window under the image number (SetPictureImage); false without
    // a window.
    bool Register(int number) const;

private:
    int width_;
    int height_;
    std::vector<std::uint32_t> pixels_;
};

}  // namespace vq
