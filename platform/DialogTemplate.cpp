#include "platform/DialogTemplate.h"

#include "platform/AppContext.h"

namespace vq {
namespace {

constexpr int kBaseUnitX = 6;
constexpr int kBaseUnitY = 13;

int Dpi() {
    return Context().screenDpi > 0 ? Context().screenDpi : 96;
}

int ToPixels(int units, int base, int divisor) {
    return units * base * Dpi() / (divisor * 96);
}

// Rounded up, so that ToPixels of the result is never less than the pixels.
int ToUnits(int pixels, int base, int divisor) {
    const int per = base * Dpi();
    return (pixels * divisor * 96 + per - 1) / per;
}

}  // namespace

Rect DialogUnitsToPixels(const Rect& r) {
    return {ToPixels(r.x, kBaseUnitX, 4), ToPixels(r.y, kBaseUnitY, 8),
            ToPixels(r.width, kBaseUnitX, 4), ToPixels(r.height, kBaseUnitY, 8)};
}

int PixelsToDialogUnitsX(int pixels) {
    return ToUnits(pixels, kBaseUnitX, 4);
}

int PixelsToDialogUnitsY(int pixels) {
    return ToUnits(pixels, kBaseUnitY, 8);
}

}  // namespace vq
