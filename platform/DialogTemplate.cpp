#include "platform/DialogTemplate.h"

#include "platform/AppContext.h"

namespace vq {
namespace {

constexpr int kBaseUnitX = 6;
constexpr int kBaseUnitY = 13;

int ToPixels(int units, int base, int divisor) {
    const int dpi = Context().screenDpi > 0 ? Context().screenDpi : 96;
    return units * base * dpi / (divisor * 96);
}

}  // namespace

Rect DialogUnitsToPixels(const Rect& r) {
    return {ToPixels(r.x, kBaseUnitX, 4), ToPixels(r.y, kBaseUnitY, 8),
            ToPixels(r.width, kBaseUnitX, 4), ToPixels(r.height, kBaseUnitY, 8)};
}

}  // namespace vq
