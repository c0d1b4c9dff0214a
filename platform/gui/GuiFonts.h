#pragma once

// The one font of the GUI: IPA Gothic, with the Japanese glyph ranges baked into the atlas at
// start. A text drawn with a character outside them (a rarer kanji in a label or in a catalogue
// text) asks for that glyph; the atlas is built again between two frames with it added, so every
// label reads as written. Characters the font does not have are asked for once only.

#include <string>
#include <string_view>
#include <unordered_set>

struct ImFont;

namespace vq {

class GuiFonts {
public:
    // The font file: the first IPA Gothic found in the usual places; throws
    // std::runtime_error when there is none.
    static std::string FindFontFile();

    // pixelSize: the dialog font's height in pixels.
    GuiFonts(std::string fontFile, float pixelSize);

    // Asks for the glyphs of the UTF-8 text.
    void Want(std::string_view text);
    bool NeedsRebuild() const { return rebuild_; }
    // Builds the atlas into ImGui's font atlas (its texture is made by the caller).
    void Build();

    ImFont* Font() const { return font_; }
    float PixelSize() const { return pixelSize_; }
    bool HasGlyph(char32_t c) const;

    // The font's measure as dialog units count by it, in whole pixels, known once it is built:
    // the average width of the Latin letters (half-width characters) with the advances the text
    // is drawn with, and the height of its character cell, the ascent and descent the font file
    // gives for laying out lines, each rounded to pixels at the size drawn.
    int AverageCharWidth() const { return averageCharWidth_; }
    int CellHeight() const { return cellHeight_; }

private:
    void Measure();

    std::string fontFile_;
    float pixelSize_;
    int averageCharWidth_ = 0;
    int cellHeight_ = 0;
    std::unordered_set<char32_t> asked_;
    bool rebuild_ = true;
    ImFont* font_ = nullptr;
};

}  // namespace vq
