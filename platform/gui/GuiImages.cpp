/*
 * Keeps one GL texture per image number: Set uploads or replaces the pixels, Find returns a
 * pointer to the stored entry or null, and the destructor deletes the textures. The GL context
 * that owns them must therefore be current both when Set runs and when the object dies.
 */
#include "platform/gui/GuiImages.h"

#include <GL/gl.h>

#include <stdexcept>

namespace vq {

GuiImages::~GuiImages() {
    for (auto& [number, image] : images_) {
        GLuint texture = image.texture;
        glDeleteTextures(1, &texture);
    }
}

void GuiImages::Set(int number, int width, int height, const std::vector<std::uint32_t>& rgba) {
    if (width <= 0 || height <= 0 ||
        rgba.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
        throw std::invalid_argument("image " + std::to_string(number) + ": " +
                                    std::to_string(rgba.size()) + " pixels for " +
                                    std::to_string(width) + " x " + std::to_string(height));
    }
    Image& image = images_[number];
    // A number set before keeps its texture name and only gets new contents and size; a new entry,
    // whose texture is still 0, has a name generated first.
    GLuint texture = image.texture;
    if (texture == 0) glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 rgba.data());
    image = {texture, width, height};
}

const GuiImages::Image* GuiImages::Find(int number) const {
    auto it = images_.find(number);
    return it == images_.end() ? nullptr : &it->second;
}

}  // namespace vq
