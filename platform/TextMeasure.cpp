#include "platform/TextMeasure.h"

#include <algorithm>

#include "platform/AppContext.h"
#include "platform/Encoding.h"

namespace vq {
namespace {

// The dialog font at 96 DPI: a half-width character 6 pixels wide, a line 13 pixels high.
class ByteCountMeasure : public TextMeasure {
public:
    TextExtent MeasureText(std::string_view text, int) override {
        TextExtent extent;
        std::size_t start = 0;
        while (start <= text.size()) {
            std::size_t end = text.find('\n', start);
            if (end == std::string_view::npos) end = text.size();
            extent.width = std::max(extent.width, Columns(text.substr(start, end - start)));
            extent.height += DialogUnitsToPixels({0, 0, 0, 8}).height;
            start = end + 1;
        }
        return extent;
    }
    int ControlWidth(ControlKind, std::string_view caption, int) override {
        return Columns(caption) + DialogUnitsToPixels({0, 0, 16, 0}).width;
    }
    int TitleWidth(std::string_view caption) override {
        return Columns(caption) + DialogUnitsToPixels({0, 0, 32, 0}).width;
    }

private:
    static int Columns(std::string_view line) {
        return DialogUnitsToPixels({0, 0, 4 * static_cast<int>(Cp932ByteLength(line)), 0}).width;
    }
};

// Characters a line may not begin with: they close what the line before holds.
bool ClosesLine(std::string_view c) {
    static constexpr std::string_view kClosing[] = {"。", "、", "」", "）", "］", ")",
                                                    "]",  ",",  ".",  ":",  "！", "？"};
    for (std::string_view closing : kClosing) {
        if (c == closing) return true;
    }
    return false;
}

// A line may break after a blank or a path separator.
bool BreaksAfter(std::string_view c) {
    return c == " " || c == "/" || c == "\\" || c == "　";
}

std::size_t PreviousCharacter(std::string_view text, std::size_t at) {
    do {
        --at;
    } while (at > 0 && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80);
    return at;
}

std::string_view CharacterAt(std::string_view text, std::size_t at) {
    const std::size_t length =
        std::min(Utf8SequenceLength(static_cast<unsigned char>(text[at])), text.size() - at);
    return text.substr(at, std::max<std::size_t>(length, 1));
}

// One line of text (no line feeds) broken into lines of at most the width.
void WrapLine(std::string_view line, int width, TextMeasure& measure, std::string& out) {
    std::size_t start = 0;
    while (start < line.size()) {
        std::size_t end = start;    // the line holds [start, end)
        std::size_t lastBreak = 0;  // the end of the line broken at the last opportunity
        while (end < line.size()) {
            const std::string_view c = CharacterAt(line, end);
            const std::size_t next = end + c.size();
            if (end > start &&
                measure.MeasureText(line.substr(start, next - start), 0).width > width) {
                break;
            }
            end = next;
            if (BreaksAfter(c)) lastBreak = end;
        }
        if (end < line.size() && lastBreak > start) {
            end = lastBreak;
        } else if (end < line.size()) {
            // Between two characters, the closing mark taking the one before it along.
            while (ClosesLine(CharacterAt(line, end))) {
                const std::size_t previous = PreviousCharacter(line, end);
                if (previous <= start) break;
                end = previous;
            }
        }
        out.append(line.substr(start, end - start));
        start = end;
        if (start < line.size()) out += '\n';
    }
}

}  // namespace

std::string WrapLines(std::string_view text, int width, TextMeasure& measure) {
    if (width <= 0) return std::string(text);
    std::string out;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        WrapLine(text.substr(start, end - start), width, measure, out);
        if (end < text.size()) out += '\n';
        start = end + 1;
    }
    return out;
}

TextMeasure& Cp932TextMeasure() {
    static ByteCountMeasure bytes;
    return bytes;
}

}  // namespace vq
