#pragma once

// How large texts come out in the dialog font: what a dialog that sizes itself to its text (a
// message box) asks before it builds its template. The GUI host is the measure of the font it
// draws with and hands itself to those that make such templates; without a host (batch runs,
// tests of dialogs) a character is taken as wide as its CP932 bytes times the half-width
// character (Cp932TextMeasure).

#include <string>
#include <string_view>

#include "platform/DialogTemplate.h"

namespace vq {

struct TextExtent {
    int width = 0;  // pixels
    int height = 0;
};

class TextMeasure {
public:
    virtual ~TextMeasure() = default;
    // The text's size with its lines broken at line feeds and wrapped at wrapWidth pixels
    // (0: only at line feeds).
    virtual TextExtent MeasureText(std::string_view text, int wrapWidth) = 0;
    // The least width in pixels a control of the kind and height needs to show the caption on
    // one line beside what the control draws of its own (a check box's box, a button's face).
    virtual int ControlWidth(ControlKind kind, std::string_view caption, int height) = 0;
    // The least width of a window whose title bar shows the caption beside its close box.
    virtual int TitleWidth(std::string_view caption) = 0;
};

// The measure without a host: the CP932 byte count.
TextMeasure& Cp932TextMeasure();

// The text with line feeds put in so that no line is wider than the width (pixels, measured
// with the measure): after the last blank or path separator that lets the line fit, else
// between two characters, never before a closing mark such as "。" or "]". A width of 0 leaves
// the text as it is.
std::string WrapLines(std::string_view text, int width, TextMeasure& measure);

}  // namespace vq
