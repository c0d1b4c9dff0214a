/*
 * Passes a picture's pixels on to the service found in the application context, or reports false
 * when there is none.
 */
#include "platform/PictureImages.h"

#include "platform/AppContext.h"

namespace vq {

bool SetPictureImage(int number, int width, int height, const std::vector<std::uint32_t>& rgba) {
    PictureImageService* images = Context().Find<PictureImageService>();
    if (!images) return false;
    images->SetPictureImage(number, width, height, rgba);
    return true;
}

}  // namespace vq
