#include "tooling/KvToolPictures.h"

#include <cstdint>

namespace KvToolPictures {
namespace {

using vq::Opaque;
using vq::PixelPicture;

// Colours, 0xBBGGRR.
constexpr std::uint32_t kPaper = 0xFFFFFF;
constexpr std::uint32_t kInk = 0x303030;
constexpr std::uint32_t kGrey = 0x909090;
constexpr std::uint32_t kMarked = 0x30A030;    // green
constexpr std::uint32_t kUnmarked = 0x3030D0;  // red
constexpr std::uint32_t kSteel = 0xB8B0A8;
constexpr std::uint32_t kStock = 0x90C0E0;
constexpr std::uint32_t kDimension = 0xC05020;  // blue

// Mark buttons: 24 x 16 pixels on the button face.
constexpr int kButtonWidth = 24;
constexpr int kButtonHeight = 16;

// A list row: its mark cell (filled green when marked, empty otherwise) and the row's text.
void ListRow(PixelPicture& p, int y, bool marked) {
    p.Frame(2, y, 5, 4, Opaque(kGrey));
    if (marked) p.Fill(3, y + 1, 3, 2, Opaque(kMarked));
    p.Fill(9, y + 1, 12, 2, Opaque(kGrey));
}

// The arrow of the pointer, its tip at (x, y).
void Pointer(PixelPicture& p, int x, int y) {
    for (int row = 0; row < 7; ++row) p.Fill(x, y + row, row / 2 + 1, 1, Opaque(kInk));
    p.Line(x + 1, y + 6, x + 3, y + 9, Opaque(kInk));
}

// The filter funnel, its top left corner at (x, y).
void Funnel(PixelPicture& p, int x, int y) {
    p.Line(x, y, x + 10, y, Opaque(kInk));
    p.Line(x, y, x + 4, y + 6, Opaque(kInk));
    p.Line(x + 10, y, x + 6, y + 6, Opaque(kInk));
    p.Line(x + 4, y + 6, x + 4, y + 11, Opaque(kInk));
    p.Line(x + 6, y + 6, x + 6, y + 10, Opaque(kInk));
}

// A dimension line from a to b (horizontal or vertical) with its arrow heads.
void Dimension(PixelPicture& p, int x0, int y0, int x1, int y1) {
    const std::uint32_t c = Opaque(kDimension);
    p.Line(x0, y0, x1, y1, c);
    if (y0 == y1) {
        const int dx = x1 > x0 ? 1 : -1;
        p.Line(x0, y0, x0 + 3 * dx, y0 - 2, c);
        p.Line(x0, y0, x0 + 3 * dx, y0 + 2, c);
        p.Line(x1, y1, x1 - 3 * dx, y1 - 2, c);
        p.Line(x1, y1, x1 - 3 * dx, y1 + 2, c);
    } else {
        const int dy = y1 > y0 ? 1 : -1;
        p.Line(x0, y0, x0 - 2, y0 + 3 * dy, c);
        p.Line(x0, y0, x0 + 2, y0 + 3 * dy, c);
        p.Line(x1, y1, x1 - 2, y1 - 3 * dy, c);
        p.Line(x1, y1, x1 + 2, y1 - 3 * dy, c);
    }
}

PixelPicture Paper(int width, int height) {
    PixelPicture p(width, height, Opaque(kPaper));
    p.Frame(0, 0, width, height, Opaque(kGrey));
    return p;
}

}  // namespace

PixelPicture MarkButton(int image) {
    PixelPicture p(kButtonWidth, kButtonHeight);
    switch (image) {
        case 202:  // mark-on mode: a click marks the row
        case 203:  // mark-off mode: a click unmarks it
            ListRow(p, 1, false);
            ListRow(p, 6, image == 202);
            ListRow(p, 11, false);
            p.Text(16, 6, image == 202 ? "+" : "-", Opaque(image == 202 ? kMarked : kUnmarked));
            Pointer(p, 5, 7);
            break;
        case 204:  // all marked
        case 205:  // none marked
            for (const int y : {1, 6, 11}) ListRow(p, y, image == 204);
            break;
        case 206:  // back to plain clicks
            ListRow(p, 1, true);
            ListRow(p, 6, false);
            ListRow(p, 11, true);
            Pointer(p, 14, 4);
            break;
        case 207:  // only the marked rows
        case 208:  // only the unmarked rows
        case 209:  // all rows
            Funnel(p, 1, 2);
            if (image != 208) p.Fill(15, 3, 4, 4, Opaque(kMarked));
            if (image != 207) p.Frame(15, 9, 4, 4, Opaque(kGrey));
            if (image == 209) p.Fill(20, 3, 2, 10, Opaque(kInk));
            break;
        default:
            break;
    }
    return p;
}

PixelPicture HolderRow() {
    PixelPicture p = Paper(120, 160);
    const std::uint32_t ink = Opaque(kInk);
    // The Z datum, the row's cylinder (diameter D) and its taper down to the tip diameter.
    for (int x = 4; x < 116; x += 6) p.Line(x, 150, x + 3, 150, Opaque(kGrey));
    p.Fill(35, 40, 51, 56, Opaque(kSteel));
    p.Frame(35, 40, 51, 56, ink);
    for (int y = 95; y <= 120; ++y) {
        const int inset = (y - 95) * 13 / 25;
        p.Fill(35 + inset, y, 51 - 2 * inset, 1, Opaque(kSteel));
        p.Set(35 + inset, y, ink);
        p.Set(85 - inset, y, ink);
    }
    p.Line(48, 120, 72, 120, ink);
    // Z position, height, diameter, taper height and tip diameter.
    Dimension(p, 14, 150, 14, 120);
    p.Text(18, 131, "Z", ink, 2);
    Dimension(p, 108, 120, 108, 40);
    p.Text(111, 75, "H", ink, 1);
    Dimension(p, 35, 28, 85, 28);
    p.Text(57, 15, "D", ink, 2);
    Dimension(p, 94, 120, 94, 95);
    p.Text(96, 105, "TH", ink, 1);
    Dimension(p, 48, 130, 72, 130);
    p.Text(54, 134, "TD", ink, 2);
    return p;
}

PixelPicture CutVolume() {
    PixelPicture p = Paper(120, 128);
    const std::uint32_t ink = Opaque(kInk);
    // From the side: the tool's end in the stock, the axial depth AP.
    p.Fill(4, 60, 52, 62, Opaque(kStock));
    p.Frame(4, 60, 52, 62, ink);
    p.Fill(22, 8, 17, 73, Opaque(kSteel));
    p.Frame(22, 8, 17, 73, ink);
    Dimension(p, 46, 60, 46, 80);
    p.Text(42, 44, "AP", ink, 2);
    // From above: the tool's circle in the stock's edge, the radial depth AE and the feed per
    // tooth FZ along the path.
    p.Fill(84, 40, 32, 82, Opaque(kStock));
    p.Frame(84, 40, 32, 82, ink);
    p.Circle(90, 60, 12, ink);
    Dimension(p, 84, 32, 102, 32);
    p.Text(86, 18, "AE", ink, 2);
    p.Line(90, 74, 90, 96, ink);
    p.Line(90, 96, 87, 92, ink);
    p.Line(90, 96, 93, 92, ink);
    p.Text(95, 82, "FZ", ink, 2);
    return p;
}

}  // namespace KvToolPictures
