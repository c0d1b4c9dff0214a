/*
 * Encodes the whole picture in memory before the atomic write begins, so a failed encoding leaves
 * the file at the path untouched.
 */
#include "platform/gui/PngFile.h"

#include <stb/stb_image_write.h>

#include "platform/FileIo.h"

namespace vq {

bool WritePng(const std::string& path, int width, int height,
              const std::vector<std::uint8_t>& rgba) {
    // Four bytes a pixel: 2 x 3 needs exactly 24. The encoder gets a bare pointer and would read
    // past a shorter buffer.
    if (width <= 0 || height <= 0 ||
        rgba.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4) {
        return false;
    }
    std::string bytes;
    const auto append = [](void* context, void* data, int size) {
        static_cast<std::string*>(context)->append(static_cast<const char*>(data),
                                                   static_cast<std::size_t>(size));
    };
    if (!stbi_write_png_to_func(append, &bytes, width, height, 4, rgba.data(), width * 4)) {
        return false;
    }
    return WriteFileAtomically(path, bytes);
}

}  // namespace vq
