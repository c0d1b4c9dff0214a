#include "platform/gui/GuiFonts.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <stdexcept>

#include "platform/FileIo.h"

namespace vq {
namespace {

// The tables of a font file held in memory, read field by field (big-endian), none past its end.
class FontTables {
public:
    FontTables(const unsigned char* data, std::size_t size) : data_(data), size_(size) {
        // A collection: its first font, the one the atlas loads.
        if (Has(0, 16) && std::memcmp(data_, "ttcf", 4) == 0) start_ = U32(12);
    }

    // Where the table with the tag begins, when the file holds at least `least` bytes of it.
    std::optional<std::size_t> Find(const char* tag, std::size_t least) const {
        if (!Has(start_, 12)) return std::nullopt;
        const unsigned count = U16(start_ + 4);
        for (unsigned i = 0; i < count; ++i) {
            const std::size_t record = start_ + 12 + 16 * std::size_t{i};
            if (!Has(record, 16)) return std::nullopt;
            if (std::memcmp(data_ + record, tag, 4) != 0) continue;
            const std::size_t offset = U32(record + 8);
            if (U32(record + 12) < least || !Has(offset, least)) return std::nullopt;
            return offset;
        }
        return std::nullopt;
    }

    unsigned U16(std::size_t at) const { return unsigned{data_[at]} << 8 | data_[at + 1]; }
    int S16(std::size_t at) const { return static_cast<std::int16_t>(U16(at)); }

private:
    std::size_t U32(std::size_t at) const { return std::size_t{U16(at)} << 16 | U16(at + 2); }
    bool Has(std::size_t at, std::size_t bytes) const { return at <= size_ && bytes <= size_ - at; }

    const unsigned char* data_;
    std::size_t size_;
    std::size_t start_ = 0;
};

// The height of the font's character cell at the size drawn: the ascent and descent the font
// gives for laying out lines (its OS/2 table's), each in whole pixels, at the scale the atlas
// draws its glyphs with (the size drawn is the height from the hhea table's ascender to its
// descender). A font without those tables has the size drawn.
int CellHeightOf(const ImFontConfig& config) {
    const float size = config.SizePixels;
    const int drawn = static_cast<int>(std::ceil(size));
    if (!config.FontData || config.FontDataSize <= 0) return drawn;
    const FontTables tables(static_cast<const unsigned char*>(config.FontData),
                            static_cast<std::size_t>(config.FontDataSize));
    const std::optional<std::size_t> hhea = tables.Find("hhea", 8);
    const std::optional<std::size_t> os2 = tables.Find("OS/2", 78);
    if (!hhea || !os2) return drawn;
    const int lineHeight = tables.S16(*hhea + 4) - tables.S16(*hhea + 6);
    if (lineHeight <= 0) return drawn;
    const float scale = size / static_cast<float>(lineHeight);
    const auto pixels = [&](unsigned units) {
        return static_cast<int>(std::lround(static_cast<float>(units) * scale));
    };
    return pixels(tables.U16(*os2 + 74)) + pixels(tables.U16(*os2 + 76));
}

}  // namespace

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
    Measure();
}

void GuiFonts::Measure() {
    static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    const float width = font_->CalcTextSizeA(pixelSize_, FLT_MAX, 0, kLetters).x;
    // The average of the 52, rounded to whole pixels.
    averageCharWidth_ = (static_cast<int>(std::lround(width)) / 26 + 1) / 2;
    cellHeight_ = CellHeightOf(*font_->ConfigData);
}

}  // namespace vq
