#include "platform/DialogTemplate.h"

#include "platform/AppContext.h"

namespace vq {
namespace {

// Base units of the 96-DPI dialog font.
constexpr int kBaseUnitX = 6;
constexpr int kBaseUnitY = 13;

// A base unit in pixels, as the fraction pixels / per.
struct BaseUnit {
    long long pixels;
    long long per;
};

// The host's measure of its font, or the 96-DPI font's grown with the screen's resolution.
BaseUnit Measured(int measured, int at96Dpi) {
    if (measured > 0) return {measured, 1};
    const int dpi = Context().screenDpi > 0 ? Context().screenDpi : 96;
    return {static_cast<long long>(at96Dpi) * dpi, 96};
}

BaseUnit Across() {
    return Measured(Context().dialogBaseUnits.x, kBaseUnitX);
}

BaseUnit Down() {
    return Measured(Context().dialogBaseUnits.y, kBaseUnitY);
}

int ToPixels(int units, BaseUnit base, int divisor) {
    return static_cast<int>(units * base.pixels / (divisor * base.per));
}

// Rounded up, so that ToPixels of the result is never less than the pixels.
int ToUnits(int pixels, BaseUnit base, int divisor) {
    return static_cast<int>((pixels * divisor * base.per + base.pixels - 1) / base.pixels);
}

}  // namespace

Rect DialogUnitsToPixels(const Rect& r) {
    const BaseUnit across = Across();
    const BaseUnit down = Down();
    return {ToPixels(r.x, across, 4), ToPixels(r.y, down, 8), ToPixels(r.width, across, 4),
            ToPixels(r.height, down, 8)};
}

int PixelsToDialogUnitsX(int pixels) {
    return ToUnits(pixels, Across(), 4);
}

int PixelsToDialogUnitsY(int pixels) {
    return ToUnits(pixels, Down(), 8);
}

}  // namespace vq
