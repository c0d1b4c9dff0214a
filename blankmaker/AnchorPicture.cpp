/*
 * Draws a small picture in memory: a one-pixel rectangle outline on a plain background, with a
 * square mark at each corner and at the centre. Make sizes the pixel buffer first, because Fill
 * writes into it by index, and then paints lines and marks through Fill.
 */
#include "blankmaker/AnchorPicture.h"

namespace {

constexpr std::uint32_t kBackground = 0xFFF0F0F0u;
constexpr std::uint32_t kFootprint = 0xFF404040u;
constexpr std::uint32_t kMark = 0xFF2020E0u;  // red
constexpr int kInset = 10;
constexpr int kMarkRadius = 3;

// Both end coordinates are included, so equal ones give a one-pixel line; pixels outside the
// picture are skipped.
void Fill(AnchorPicture& picture, int x0, int y0, int x1, int y1, std::uint32_t colour) {
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            if (x >= 0 && y >= 0 && x < AnchorPicture::kWidth && y < AnchorPicture::kHeight) {
                picture.pixels[static_cast<std::size_t>(y) * AnchorPicture::kWidth + x] = colour;
            }
        }
    }
}

}  // namespace

AnchorPicture AnchorPicture::Make() {
    AnchorPicture picture;
    picture.pixels.assign(static_cast<std::size_t>(kWidth) * kHeight, kBackground);
    const int left = kInset;
    const int right = kWidth - 1 - kInset;
    const int top = kInset;
    const int bottom = kHeight - 1 - kInset;
    Fill(picture, left, top, right, top, kFootprint);
    Fill(picture, left, bottom, right, bottom, kFootprint);
    Fill(picture, left, top, left, bottom, kFootprint);
    Fill(picture, right, top, right, bottom, kFootprint);
    // With 90 x 66 pixels and an inset of 10, the corners are (10, 10) and (79, 55) and the centre
    // is (44, 32).
    const int points[][2] = {{left, bottom},
                             {(left + right) / 2, (top + bottom) / 2},
                             {left, top},
                             {right, top},
                             {right, bottom}};
    for (const auto& p : points) {
        Fill(picture, p[0] - kMarkRadius, p[1] - kMarkRadius, p[0] + kMarkRadius,
             p[1] + kMarkRadius, kMark);
    }
    return picture;
}
