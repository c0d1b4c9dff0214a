#include "platform/gui/GuiFonts.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <stdexcept>

#include "platform/FileIo.h"

namespace vq {

std::string GuiFonts::FindFontFile() {
    static const char* const kCandidates[] = {
        "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf",
        "/usr/share/fonts/truetype/ipafont-gothic/ipag.ttf",
        "/usr/share/fonts/opentype/ipafont/ipag.ttf",
        "/usr/share/fonts/truetype/fonts-japanese-gothic.ttf",
    };
    for (const char* path : kCandidates) {
        if (FileExists(path)) return path;
    }
    throw std::runtime_error(
        "the IPA Gothic font is not installed (Debian package "
        "fonts-ipafont-gothic)");
}

GuiFonts::GuiFonts(std::string fontFile, float pixelSize)
    : fontFile_(std::move(fontFile)), pixelSize_(pixelSize) {}

void GuiFonts::Want(std::string_view text) {
    const char* p = text.data();
    const char* end = p + text.size();
    while (p < end) {
        unsigned int c = 0;
        const int length = ImTextCharFromUtf8(&c, p, end);
        if (length <= 0) break;
        p += length;
        // The atlas holds the basic multilingual plane only (16-bit glyph codes).
        if (c < 0x80 || c > 0xFFFF) continue;
        if (font_ && font_->FindGlyphNoFallback(static_cast<ImWchar>(c))) continue;
        if (asked_.insert(c).second) rebuild_ = true;
    }
}

bool GuiFonts::HasGlyph(char32_t c) const {
    return font_ && c <= 0xFFFF && font_->FindGlyphNoFallback(static_cast<ImWchar>(c));
}

void GuiFonts::Build() {
    ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
    atlas.Clear();
    ImFontGlyphRangesBuilder builder;
    builder.AddRanges(atlas.GetGlyphRangesJapanese());
    for (char32_t c : asked_) builder.AddChar(static_cast<ImWchar>(c));
    ImVector<ImWchar> ranges;
    builder.BuildRanges(&ranges);

    ImFontConfig config;
    // Kanji stay sharp and the atlas small without horizontal oversampling.
    config.OversampleH = 1;
    config.OversampleV = 1;
    config.PixelSnapH = true;
    font_ = atlas.AddFontFromFileTTF(fontFile_.c_str(), pixelSize_, &config, ranges.Data);
    if (!font_) throw std::runtime_error("cannot load the font " + fontFile_);
    // The ranges must live until the atlas is built.
    if (!atlas.Build()) throw std::runtime_error("cannot build the font atlas from " + fontFile_);
    rebuild_ = false;
}

}  // namespace vq
