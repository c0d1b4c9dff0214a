#pragma once

// Pictures that a dialog computes while it runs (a graph, a preview) and shows in its picture
// controls: the dialog hands the pixels to the service under an image number and gives the
// control that number (Control::SetImage). The GUI host provides the service in the application
// context and keeps each picture as a texture; without a window there is no service and the
// pixels go nowhere.

#include <cstdint>
#include <vector>

namespace vq {

class PictureImageService {
public:
    virtual ~PictureImageService() = default;
    // rgba: width * height pixels, rows from the top, bytes R, G, B, A (0xAABBGGRR words).
    // Replaces the picture of the number.
    virtual void SetPictureImage(int number, int width, int height,
                                 const std::vector<std::uint32_t>& rgba) = 0;
};

// Through the context's service; false when there is none.
bool SetPictureImage(int number, int width, int height, const std::vector<std::uint32_t>& rgba);

}  // namespace vq
