/*
 * Draws rectangles, lines, circles and tiny bitmap text into a pixel grid in memory, then hands
 * the grid to the picture service under a number. The shapes all end in Set or Fill, which clip to
 * the grid, so they may hang over its edges. Pixels lie row by row from the top in one vector, the
 * order the service takes. Register passes them as they are at that moment, so it comes after the
 * drawing.
 */
#include "platform/PixelPicture.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "platform/PictureImages.h"

namespace vq {
namespace {

// 'L' is {4, 4, 4, 4, 7}: four rows with only the left pixel, then a full one.
struct Glyph {
    char c;
    unsigned char rows[5];  // three bits each, the leftmost pixel in bit 2
};

// clang-format off
constexpr Glyph kFont[] = {
    {'A', {2, 5, 7, 5, 5}}, {'B', {6, 5, 6, 5, 6}}, {'C', {3, 4, 4, 4, 3}},
    {'D', {6, 5, 5, 5, 6}}, {'E', {7, 4, 6, 4, 7}}, {'F', {7, 4, 6, 4, 4}},
    {'G', {3, 4, 5, 5, 3}}, {'H', {5, 5, 7, 5, 5}}, {'I', {7, 2, 2, 2, 7}},
    {'L', {4, 4, 4, 4, 7}}, {'M', {5, 7, 7, 5, 5}}, {'N', {6, 5, 5, 5, 5}},
    {'O', {2, 5, 5, 5, 2}}, {'P', {6, 5, 6, 4, 4}}, {'R', {6, 5, 6, 5, 5}},
    {'S', {3, 4, 2, 1, 6}}, {'T', {7, 2, 2, 2, 2}}, {'V', {5, 5, 5, 5, 2}},
    {'W', {5, 5, 7, 7, 5}}, {'X', {5, 5, 2, 5, 5}}, {'Y', {5, 5, 2, 2, 2}},
    {'Z', {7, 1, 2, 4, 7}}, {'2', {7, 1, 7, 4, 7}}, {'<', {1, 2, 4, 2, 1}},
    {'>', {4, 2, 1, 2, 4}}, {'*', {0, 5, 2, 5, 0}}, {'+', {0, 2, 7, 2, 0}},
    {'-', {0, 0, 7, 0, 0}},
};
// clang-format on

const Glyph* FindGlyph(char c) {
    for (const Glyph& g : kFont) {
        if (g.c == c) return &g;
    }
    return nullptr;
}

constexpr int kGlyphWidth = 3;
constexpr int kGlyphHeight = 5;

}  // namespace

// The vector is sized from the clamped members, so a negative size gives an empty picture. Members
// are initialised in the order of their declaration: width_ and height_ must be declared before
// pixels_.
PixelPicture::PixelPicture(int width, int height, std::uint32_t fill)
    : width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      pixels_(static_cast<std::size_t>(width_) * height_, fill) {}

std::uint32_t PixelPicture::At(int x, int y) const {
    // Outside the picture the result is 0, a value a real pixel may hold too.
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
    return pixels_[static_cast<std::size_t>(y) * width_ + x];
}

void PixelPicture::Set(int x, int y, std::uint32_t rgba) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    pixels_[static_cast<std::size_t>(y) * width_ + x] = rgba;
}

void PixelPicture::Fill(int x, int y, int width, int height, std::uint32_t rgba) {
    // Clipping the loop bounds once spares a test for each pixel; a width or height of zero or
    // less draws nothing.
    for (int row = std::max(y, 0); row < std::min(y + height, height_); ++row) {
        for (int column = std::max(x, 0); column < std::min(x + width, width_); ++column) {
            pixels_[static_cast<std::size_t>(row) * width_ + column] = rgba;
        }
    }
}

void PixelPicture::Frame(int x, int y, int width, int height, std::uint32_t rgba) {
    // Without this a height of 0 would still draw rows at y and y - 1.
    if (width <= 0 || height <= 0) return;
    Fill(x, y, width, 1, rgba);
    Fill(x, y + height - 1, width, 1, rgba);
    Fill(x, y, 1, height, rgba);
    Fill(x + width - 1, y, 1, height, rgba);
}

// Bresenham's algorithm in integers, for all directions, with both end points drawn. dy is kept
// negative, so error weighs x steps against y steps. From (0,0) to (3,1) error starts at 2 and the
// pixels are (0,0), (1,0), (2,1), (3,1).
void PixelPicture::Line(int x0, int y0, int x1, int y1, std::uint32_t rgba) {
    const int dx = std::abs(x1 - x0);
    const int dy = -std::abs(y1 - y0);
    const int sx = x0 < x1 ? 1 : -1;
    const int sy = y0 < y1 ? 1 : -1;
    int error = dx + dy;
    for (;;) {
        Set(x0, y0, rgba);
        if (x0 == x1 && y0 == y1) return;
        // Both tests need the error from before either step; when both hold, the move is diagonal.
        const int twice = 2 * error;
        if (twice >= dy) {
            error += dy;
            x0 += sx;
        }
        if (twice <= dx) {
            error += dx;
            y0 += sy;
        }
    }
}

// Midpoint circle: one eighth of the outline is walked and mirrored into the other seven. Radius 3
// visits (3,0), (3,1) and (2,2); radius 0 sets the centre alone, and a negative one draws nothing.
void PixelPicture::Circle(int cx, int cy, int radius, std::uint32_t rgba) {
    int x = radius;
    int y = 0;
    int error = 1 - radius;
    while (x >= y) {
        for (const auto& [px, py] : {std::pair{x, y}, std::pair{y, x}}) {
            Set(cx + px, cy + py, rgba);
            Set(cx - px, cy + py, rgba);
            Set(cx + px, cy - py, rgba);
            Set(cx - px, cy - py, rgba);
        }
        ++y;
        if (error < 0) {
            error += 2 * y + 1;
        } else {
            --x;
            error += 2 * (y - x) + 1;
        }
    }
}

void PixelPicture::Text(int x, int y, std::string_view text, std::uint32_t rgba, int scale) {
    for (char c : text) {
        if (const Glyph* g = FindGlyph(c)) {
            for (int row = 0; row < kGlyphHeight; ++row) {
                for (int column = 0; column < kGlyphWidth; ++column) {
                    // 4 >> column gives the masks 4, 2 and 1, from the left pixel to the right.
                    if (g->rows[row] & (4 >> column)) {
                        Fill(x + column * scale, y + row * scale, scale, scale, rgba);
                    }
                }
            }
        }
        // A character without a glyph, such as a space or a lower-case letter, still advances and
        // leaves a gap.
        x += (kGlyphWidth + 1) * scale;
    }
}

int PixelPicture::TextWidth(std::string_view text, int scale) {
    // The last character has no gap after it: two characters at scale 2 take (2 * 4 - 1) * 2 = 14
    // pixels.
    return text.empty() ? 0 : (static_cast<int>(text.size()) * (kGlyphWidth + 1) - 1) * scale;
}

bool PixelPicture::Register(int number) const {
    return SetPictureImage(number, width_, height_, pixels_);
}

}  // namespace vq
