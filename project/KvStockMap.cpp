#include "project/KvStockMap.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <span>

#include "geometry/KvZmap2.h"

namespace {

constexpr double kMinExtent = 0.1;

std::array<double, 3> Extent(const KvStockSpec& s) {
    if (s.shape == KvStockSpec::kCylinder) return {s.diameter, s.diameter, s.height};
    if (s.split) {
        return {s.size[0] + s.minus[0], s.size[1] + s.minus[1], s.size[2] + s.minus[2]};
    }
    return s.size;
}

// The number of cells along an extent: every whole pitch and the first cell; a count past any
// grid (or not finite) stays out of range.
std::int64_t Cells(double extent, double pitch) {
    const double steps = std::trunc(extent / pitch);
    if (!(steps >= 0)) return -1;
    if (steps >= static_cast<double>(INT_MAX)) return std::int64_t{INT_MAX} + 1;
    return static_cast<std::int64_t>(steps) + 1;
}

void FillCylinder(const KvStockSpec& spec, KvZmap2& map) {
    const KvZmapHeader& h = map.Header();
    // The cell centres as the grid holds them, in single precision.
    const float centreX = static_cast<float>(h.originX + spec.diameter / 2);
    const float centreY = static_cast<float>(h.originY + spec.diameter / 2);
    const double radius2 = spec.diameter * spec.diameter / 4;
    std::span<float> heights = map.Heights();
    std::span<std::uint16_t> codes = map.Codes();
    for (int iy = 0; iy < h.ny; ++iy) {
        const float y = static_cast<float>(iy) * h.pitchY + h.originY;
        for (int ix = 0; ix < h.nx; ++ix) {
            const float x = static_cast<float>(ix) * h.pitchX + h.originX;
            const double dx = x - centreX;
            const double dy = y - centreY;
            const bool inside = dx * dx + dy * dy <= radius2;
            const std::ptrdiff_t i = map.Index(ix, iy);
            heights[i] = inside ? h.maxZ : h.minZ;
            codes[i] = inside ? ZmapCode::kStock : ZmapCode::kEmpty;
        }
    }
}

}  // namespace

KvStockGrid StockGrid(const KvStockSpec& spec) {
    KvStockGrid g;
    g.extent = Extent(spec);
    g.nx = Cells(g.extent[0], spec.pitch);
    g.ny = Cells(g.extent[1], spec.pitch);
    g.baseZ = spec.home[2];
    const double hx = spec.home[0];
    const double hy = spec.home[1];
    if (spec.shape == KvStockSpec::kBox && spec.split) {
        g.originX = hx - spec.minus[0];
        g.originY = hy - spec.minus[1];
        g.baseZ = spec.home[2] - spec.minus[2];
        return g;
    }
    const double ex = g.extent[0];
    const double ey = g.extent[1];
    switch (spec.anchor) {
        case KvStockSpec::kCentre:
            g.originX = hx - ex / 2;
            g.originY = hy - ey / 2;
            break;
        case KvStockSpec::kLeftTop:
            g.originX = hx;
            g.originY = hy - ey;
            break;
        case KvStockSpec::kRightTop:
            g.originX = hx - ex;
            g.originY = hy - ey;
            break;
        case KvStockSpec::kRightBottom:
            g.originX = hx - ex;
            g.originY = hy;
            break;
        default:
            g.originX = hx;
            g.originY = hy;
            break;
    }
    return g;
}

KvStockBuild BuildStockMap(const KvStockSpec& spec, KvZmap2& map) {
    if (!(spec.pitch > 0)) return KvStockBuild::kSizeWrong;
    const KvStockGrid g = StockGrid(spec);
    for (double extent : g.extent) {
        if (!(extent >= kMinExtent)) return KvStockBuild::kSizeWrong;
    }
    if (g.nx < 1 || g.ny < 1 || g.nx > INT_MAX || g.ny > INT_MAX ||
        g.nx * g.ny > KvZmap2::kMaxCells) {
        return KvStockBuild::kTooLarge;
    }
    const KvZmapHeader before = map.Header();
    KvZmapHeader& h = map.Header();
    h.pitchX = h.pitchY = static_cast<float>(spec.pitch);
    h.nx = static_cast<int>(g.nx);
    h.ny = static_cast<int>(g.ny);
    h.originX = static_cast<float>(g.originX);
    h.originY = static_cast<float>(g.originY);
    h.baseZ = static_cast<float>(g.baseZ);
    h.minZ = static_cast<float>(spec.home[2]);
    h.maxZ = static_cast<float>(spec.home[2] + g.extent[2]);
    if (!map.Allocate(0, 0, 0)) {
        // Out of memory: the map is left without a grid, as it says.
        map.Header() = before;
        return KvStockBuild::kTooLarge;
    }
    map.Header().defaultCode = ZmapCode::kStock;
    if (spec.shape == KvStockSpec::kCylinder) {
        FillCylinder(spec, map);
    } else {
        std::ranges::fill(map.Heights(), map.Header().maxZ);
        std::ranges::fill(map.Codes(), ZmapCode::kStock);
    }
    return KvStockBuild::kBuilt;
}
