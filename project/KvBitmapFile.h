#pragma once

// The pictures the work display shows as a coloured relief: uncompressed 24-bit BMP files. The
// reader takes only what it can show and checks every size in the headers against the file,
// so a damaged or hostile file is refused before anything is allocated from its numbers.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct KvBitmap {
    // Far above any picture worth a relief of two triangles per pixel.
    static constexpr int kMaxSide = 8192;

    int width = 0;
    int height = 0;
    // Rows bottom first, three bytes per pixel (blue, green, red), without the row padding.
    std::vector<std::uint8_t> pixels;

    // Red, green and blue of the pixel; row 0 is the bottom row.
    std::array<std::uint8_t, 3> Rgb(int row, int column) const {
        const std::size_t at = (static_cast<std::size_t>(row) * width + column) * 3;
        return {pixels[at + 2], pixels[at + 1], pixels[at]};
    }
};

enum class KvBitmapRead {
    kRead,
    kCannotOpen,
    kRefused,  // not a BMP, not 24 bits per pixel, compressed, sizes out of range, or short
};

// Reads the picture; on anything but kRead the bitmap is left as it was.
KvBitmapRead ReadBitmap24(const std::string& path, KvBitmap& bitmap);
