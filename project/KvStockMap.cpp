/*
 * Turns a block or cylinder description into a filled Z-map. BuildStockMap has StockGrid work out
 * extents, cell counts and origin, and refuses wrong sizes and counts before it touches the map.
 * Only then are the header set, the grid allocated and the cells filled, in that order.
 */
#include "project/KvStockMap.h"

#include <climits>
#include <cmath>

#include "geometry/KvStockCells.h"
#include "geometry/KvZmap2.h"

namespace {

constexpr double kMinExtent = 0.1;

std::array<double, 3> StockExtent(const KvStockShape& s) {
    if (s.shape == KvStockShape::kCylinder) return {s.diameter, s.diameter, s.height};
    if (s.split) {
        return {s.size[0] + s.minus[0], s.size[1] + s.minus[1], s.size[2] + s.minus[2]};
    }
    return s.size;
}

// The number of cells along an extent: every whole pitch and the first cell; a count past any
// grid (or not finite) stays out of range.
std::int64_t StockCellsAlong(double extent, double pitch) {
    const double steps = std::trunc(extent / pitch);
    // The negated test catches NaN as well as negative steps. An extent of 100 at pitch 0.5 gives
    // 200 steps and 201 cells.
    if (!(steps >= 0)) return -1;
    // Tested before the cast, which is undefined for a double beyond the target's range; INT_MAX +
    // 1 then fails the caller's limit.
    if (steps >= static_cast<double>(INT_MAX)) return std::int64_t{INT_MAX} + 1;
    return static_cast<std::int64_t>(steps) + 1;
}

}  // namespace

KvStockGrid StockGrid(const KvStockShape& stock) {
    KvStockGrid g;
    g.extent = StockExtent(stock);
    g.nx = StockCellsAlong(g.extent[0], stock.pitch);
    g.ny = StockCellsAlong(g.extent[1], stock.pitch);
    g.baseZ = stock.home[2];
    const double hx = stock.home[0];
    const double hy = stock.home[1];
    // A split box ignores the anchor: home x 10, minus 4 and size 6 give origin 6 and extent 10.
    if (stock.shape == KvStockShape::kBox && stock.split) {
        g.originX = hx - stock.minus[0];
        g.originY = hy - stock.minus[1];
        g.baseZ = stock.home[2] - stock.minus[2];
        return g;
    }
    const std::array<double, 2> origin =
        AnchoredOrigin(stock.anchor, hx, hy, g.extent[0], g.extent[1]);
    g.originX = origin[0];
    g.originY = origin[1];
    return g;
}

KvStockBuild BuildStockMap(const KvStockShape& stock, KvZmap2& map) {
    if (!(stock.pitch > 0)) return KvStockBuild::kSizeWrong;
    const KvStockGrid g = StockGrid(stock);
    for (double extent : g.extent) {
        if (!(extent >= kMinExtent)) return KvStockBuild::kSizeWrong;
    }
    // Both counts are held to INT_MAX before they are multiplied, so the product stays below 2^62
    // and cannot overflow.
    if (g.nx < 1 || g.ny < 1 || g.nx > INT_MAX || g.ny > INT_MAX ||
        g.nx * g.ny > KvZmap2::kMaxCells) {
        return KvStockBuild::kTooLarge;
    }
    const KvZmapHeader before = map.Header();
    KvZmapHeader& h = map.Header();
    h.pitchX = h.pitchY = static_cast<float>(stock.pitch);
    h.nx = static_cast<int>(g.nx);
    h.ny = static_cast<int>(g.ny);
    h.originX = static_cast<float>(g.originX);
    h.originY = static_cast<float>(g.originY);
    h.baseZ = static_cast<float>(g.baseZ);
    h.minZ = static_cast<float>(stock.home[2]);
    h.maxZ = static_cast<float>(stock.home[2] + g.extent[2]);
    if (!map.Allocate(0, 0, 0)) {
        // Out of memory: the map is left without a grid, as it says.
        map.Header() = before;
        return KvStockBuild::kTooLarge;
    }
    map.Header().defaultCode = ZmapCode::kStock;
    if (stock.shape == KvStockShape::kCylinder) {
        FillCylinderCells(map, stock.diameter);
    } else {
        FillBoxCells(map);
    }
    return KvStockBuild::kBuilt;
}
