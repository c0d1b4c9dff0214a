/*
 * Places a stock footprint relative to the home point, then overwrites the heights and codes of a
 * grid. Both fills read the grid's header, so it must be set before they run.
 */
#include "geometry/KvStockCells.h"

#include <algorithm>
#include <span>

#include "geometry/KvZmap2.h"

std::array<double, 2> AnchoredOrigin(int anchor, double homeX, double homeY, double extentX,
                                     double extentY) {
    // With home (100, 50) and extents 40 by 20, kStockRightTop gives (60, 30) and kStockCentre
    // gives (80, 40).
    switch (anchor) {
        case kStockCentre:
            return {homeX - extentX / 2, homeY - extentY / 2};
        case kStockLeftTop:
            return {homeX, homeY - extentY};
        case kStockRightTop:
            return {homeX - extentX, homeY - extentY};
        case kStockRightBottom:
            return {homeX - extentX, homeY};
        default:
            return {homeX, homeY};
    }
}

void FillBoxCells(KvZmap2& map) {
    std::ranges::fill(map.Heights(), map.Header().maxZ);
    std::ranges::fill(map.Codes(), ZmapCode::kStock);
}

void FillCylinderCells(KvZmap2& map, double diameter) {
    const KvZmapHeader& h = map.Header();
    // The origin is a cell centre, so half a diameter from it puts the disc's edge on the first
    // column.
    const double centreX = h.originX + diameter / 2;
    const double centreY = h.originY + diameter / 2;
    const double radiusSquared = diameter * diameter / 4;
    std::span<float> heights = map.Heights();
    std::span<std::uint16_t> codes = map.Codes();
    for (int iy = 0; iy < h.ny; ++iy) {
        const float y = static_cast<float>(iy) * h.pitchY + h.originY;
        for (int ix = 0; ix < h.nx; ++ix) {
            const float x = static_cast<float>(ix) * h.pitchX + h.originX;
            const double dx = x - centreX;
            const double dy = y - centreY;
            // The rim counts as stock: for diameter 10, origin 0 and pitch 1, cell (0, 5) gives 25
            // <= 25, while cell (0, 0) gives 50 and stays empty.
            const bool inside = dx * dx + dy * dy <= radiusSquared;
            const std::ptrdiff_t i = map.Index(ix, iy);
            heights[i] = inside ? h.maxZ : h.minZ;
            codes[i] = inside ? ZmapCode::kStock : ZmapCode::kEmpty;
        }
    }
}
