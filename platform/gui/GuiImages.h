#pragma once

// Pictures of picture buttons and static pictures, by their image number, as textures of the
// window's GL context. A control whose number has no picture shows its caption instead.

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace vq {

class GuiImages {
public:
    GuiImages() = default;
    ~GuiImages();
    GuiImages(const GuiImages&) = delete;
    GuiImages& operator=(const GuiImages&) = delete;

    struct Image {
        unsigned texture = 0;
        int width = 0;
        int height = 0;
    };
    // rgba: width * height pixels, rows from the top, bytes R, G, B, A (0xAABBGGRR words).
    void Set(int number, int width, int height, const std::vector<std::uint32_t>& rgba);
    const Image* Find(int number) const;

private:
    std::unordered_map<int, Image> images_;
};

}  // namespace vq
