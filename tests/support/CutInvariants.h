#pragma once

// The two invariants of every cut, checked cell by cell against the triangle tables that were
// pressed into a map:
//   - no cell ends lower than the lowest point of the triangles over it (the parts of the
//     triangles that lie over the cell's square);
//   - no cell outside the triangles' footprint changes its height or code.
// The kernel takes a cell whose centre lies within 0.05 of a cell (along X and along Y) of a
// triangle, so the footprint is each triangle widened by that much.
//
//     const vqtest::ZmapCells before(map);
//     ... cut ...
//     EXPECT_TRUE(vqtest::CutKeepsInvariants(before, map, {&table}));

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <sstream>
#include <vector>

#include "geometry/KvPolFile.h"
#include "geometry/KvZmap2.h"

namespace vqtest {

// The heights and codes of a map before a cut.
struct ZmapCells {
    explicit ZmapCells(const KvZmap2& map)
        : heights(map.Heights().begin(), map.Heights().end()),
          codes(map.Codes().begin(), map.Codes().end()) {}

    // Puts the cells back into the map they came from, to cut the same stock again.
    void Restore(KvZmap2& map) const {
        std::copy(heights.begin(), heights.end(), map.Heights().begin());
        std::copy(codes.begin(), codes.end(), map.Codes().begin());
    }

    std::vector<float> heights;
    std::vector<std::uint16_t> codes;
};

namespace cutcheck {

// The kernel's reach beyond a triangle's edge, in cells, with room for float rounding.
constexpr double kReach = 0.05 + 1e-3;
// Half a cell: the square of the cell itself.
constexpr double kHalfCell = 0.5;

// A point of a triangle in grid units: u, v in cells from the centre of cell (0, 0), z in mm.
struct GridPoint {
    double u;
    double v;
    double z;
};

// A convex polygon of a triangle clipped by up to four axis-parallel lines.
struct Piece {
    std::array<GridPoint, 8> points;
    int count = 0;
};

// Keeps the part of the piece on one side of the line u = bound (axis 0) or v = bound (axis
// 1): above it with keepAbove, else below. z follows the triangle along the cut edges, so that
// the piece's points all lie on the triangle, upright ones included.
inline Piece Clip(const Piece& in, int axis, double bound, bool keepAbove) {
    auto coordinate = [axis](const GridPoint& p) { return axis == 0 ? p.u : p.v; };
    auto inside = [&](const GridPoint& p) {
        return keepAbove ? coordinate(p) >= bound : coordinate(p) <= bound;
    };
    Piece out;
    for (int k = 0; k < in.count; ++k) {
        const GridPoint& a = in.points[k];
        const GridPoint& b = in.points[(k + 1) % in.count];
        if (inside(a)) out.points[out.count++] = a;
        if (inside(a) != inside(b)) {
            const double t = (bound - coordinate(a)) / (coordinate(b) - coordinate(a));
            out.points[out.count++] = {a.u + (b.u - a.u) * t, a.v + (b.v - a.v) * t,
                                       a.z + (b.z - a.z) * t};
        }
    }
    return out;
}

inline Piece Band(const Piece& in, int axis, double centre, double half) {
    return Clip(Clip(in, axis, centre - half, true), axis, centre + half, false);
}

inline void Span(const Piece& piece, int axis, double& low, double& high) {
    low = std::numeric_limits<double>::infinity();
    high = -low;
    for (int k = 0; k < piece.count; ++k) {
        const double c = axis == 0 ? piece.points[k].u : piece.points[k].v;
        low = std::min(low, c);
        high = std::max(high, c);
    }
}

// The lowest z of the piece between u = low and u = high: the vertices of the piece cut to
// that band are its own vertices within it and the points where its edges cross the band's
// two lines.
inline double LowestBetween(const Piece& piece, double low, double high) {
    double lowest = std::numeric_limits<double>::infinity();
    for (int k = 0; k < piece.count; ++k) {
        const GridPoint& a = piece.points[k];
        const GridPoint& b = piece.points[(k + 1) % piece.count];
        if (a.u >= low && a.u <= high) lowest = std::min(lowest, a.z);
        for (double line : {low, high}) {
            if ((a.u < line) != (b.u < line)) {
                lowest = std::min(lowest, a.z + (b.z - a.z) * (line - a.u) / (b.u - a.u));
            }
        }
    }
    return lowest;
}

// What the triangles say about one changed cell.
struct CellBound {
    float lowest = std::numeric_limits<float>::infinity();  // mm
    float enough = 0.0f;  // a lowest point at or below this proves the cell's height
    std::uint32_t cell = 0;
    bool covered = false;
};

// Visits every changed cell whose centre lies within the kernel's reach of the triangle, row
// by row over the triangle's own span.
inline void Bound(const KvPolTriangle& t, const KvZmapHeader& h, const std::vector<int>& slot,
                  std::vector<CellBound>& bounds) {
    Piece whole;
    for (const Vec3f& p : {t.p0, t.p1, t.p2}) {
        whole.points[whole.count++] = {(p[0] - static_cast<double>(h.originX)) / h.pitchX,
                                       (p[1] - static_cast<double>(h.originY)) / h.pitchY, p[2]};
    }
    double v0, v1;
    Span(whole, 1, v0, v1);
    const int firstRow = std::max(0, static_cast<int>(std::ceil(v0 - kReach)));
    const int lastRow = std::min(h.ny - 1, static_cast<int>(std::floor(v1 + kReach)));
    for (int j = firstRow; j <= lastRow; ++j) {
        const Piece reach = Band(whole, 1, j, kReach);
        if (reach.count == 0) continue;
        const Piece row = Band(whole, 1, j, kHalfCell);
        double u0, u1;
        Span(reach, 0, u0, u1);
        const int firstCol = std::max(0, static_cast<int>(std::ceil(u0 - kReach)));
        const int lastCol = std::min(h.nx - 1, static_cast<int>(std::floor(u1 + kReach)));
        for (int i = firstCol; i <= lastCol; ++i) {
            const int s = slot[static_cast<std::size_t>(j) * h.nx + i];
            if (s < 0) continue;
            CellBound& b = bounds[s];
            b.covered = true;
            if (b.lowest <= b.enough) continue;
            const double lowest = LowestBetween(row, i - kHalfCell, i + kHalfCell);
            b.lowest = std::min(b.lowest, static_cast<float>(lowest));
        }
    }
}

}  // namespace cutcheck

// Checks both invariants for the cells that the cut changed; heights may lie below the
// triangles by the tolerance (mm) for float rounding.
inline testing::AssertionResult CutKeepsInvariants(const ZmapCells& before, const KvZmap2& after,
                                                   std::initializer_list<const KvPolFile*> tables,
                                                   double tolerance = 1e-4) {
    const KvZmapHeader& h = after.Header();
    const auto heights = after.Heights();
    const auto codes = after.Codes();
    if (before.heights.size() != heights.size()) {
        return testing::AssertionFailure() << "the map's grid changed";
    }
    std::size_t count = 0;
    for (std::size_t i = 0; i < heights.size(); ++i) {
        count += heights[i] != before.heights[i] || codes[i] != before.codes[i];
    }
    std::vector<int> slot(heights.size(), -1);
    std::vector<cutcheck::CellBound> bounds;
    bounds.reserve(count);
    for (std::size_t i = 0; i < heights.size(); ++i) {
        const bool lowered = heights[i] != before.heights[i];
        if (!lowered && codes[i] == before.codes[i]) continue;
        slot[i] = static_cast<int>(bounds.size());
        cutcheck::CellBound& b = bounds.emplace_back();
        b.cell = static_cast<std::uint32_t>(i);
        // A cell whose height stayed needs only to lie in the footprint.
        b.enough = lowered ? static_cast<float>(heights[i] + tolerance)
                           : std::numeric_limits<float>::infinity();
    }
    for (const KvPolFile* table : tables) {
        for (std::int32_t k = 0; k < table->Count(); ++k) {
            cutcheck::Bound(table->Record(k), h, slot, bounds);
        }
    }

    int outside = 0, below = 0;
    double worst = 0.0;
    std::ostringstream detail;
    int shown = 0;
    for (const cutcheck::CellBound& b : bounds) {
        const std::size_t i = b.cell;
        const int ix = static_cast<int>(i % h.nx), iy = static_cast<int>(i / h.nx);
        if (!b.covered) {
            ++outside;
            if (shown++ < 5) {
                detail << "\n  cell (" << ix << ", " << iy << ") outside the triangles: height "
                       << before.heights[i] << " -> " << heights[i] << ", code " << before.codes[i]
                       << " -> " << codes[i];
            }
            continue;
        }
        if (b.lowest > b.enough) {
            const double under = b.lowest - heights[i];
            ++below;
            worst = std::max(worst, under);
            if (shown++ < 5) {
                detail << "\n  cell (" << ix << ", " << iy << ") at " << heights[i] << ", " << under
                       << " below the triangles over it";
            }
        }
    }
    if (outside == 0 && below == 0) return testing::AssertionSuccess();
    return testing::AssertionFailure()
           << bounds.size() << " cells changed: " << outside
           << " outside the triangles' footprint, " << below
           << " below the triangles over them (worst " << worst << " mm)" << detail.str();
}

}  // namespace vqtest
