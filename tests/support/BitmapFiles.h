#pragma once

// Uncompressed 24-bit BMP pictures as bytes: the 54 bytes of the file and information headers,
// then the rows bottom first, three bytes a pixel (blue, green, red), each row padded to four
// bytes.

#include <array>
#include <cstdint>
#include <functional>
#include <string>

namespace vqtest {

// Writes the value little-endian at the byte offset.
inline void PutLe32(std::string& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i) & 0xff);
}

// Red, green and blue of the pixel at (row, column), row 0 at the bottom.
using PixelColour = std::function<std::array<std::uint8_t, 3>(int row, int column)>;

inline std::string Bitmap24(int width, int height, const PixelColour& colour) {
    const std::size_t row = (3 * static_cast<std::size_t>(width) + 3) / 4 * 4;
    std::string bytes(54 + row * height, '\0');
    bytes[0] = 'B';
    bytes[1] = 'M';
    PutLe32(bytes, 2, static_cast<std::uint32_t>(bytes.size()));
    PutLe32(bytes, 10, 54);
    PutLe32(bytes, 14, 40);
    PutLe32(bytes, 18, static_cast<std::uint32_t>(width));
    PutLe32(bytes, 22, static_cast<std::uint32_t>(height));
    bytes[26] = 1;
    bytes[28] = 24;
    for (int r = 0; r < height; ++r) {
        for (int c = 0; c < width; ++c) {
            const std::size_t at = 54 + row * r + 3 * c;
            const std::array<std::uint8_t, 3> rgb = colour(r, c);
            bytes[at] = static_cast<char>(rgb[2]);
            bytes[at + 1] = static_cast<char>(rgb[1]);
            bytes[at + 2] = static_cast<char>(rgb[0]);
        }
    }
    return bytes;
}

}  // namespace vqtest
