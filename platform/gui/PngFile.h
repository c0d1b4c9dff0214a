#pragma once

// Writing a window's pixels as a PNG file (the test hook's pictures), through the checked atomic
// write every file of the suite goes through.

#include <cstdint>
#include <string>
#include <vector>

namespace vq {

// rgba: width * height pixels, rows from the top. False when the file could not be written.
bool WritePng(const std::string& path, int width, int height,
              const std::vector<std::uint8_t>& rgba);

}  // namespace vq
