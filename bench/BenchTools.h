#pragma once

// The tools the benchmarks cut with: an end mill of a given type and diameter with 25 mm of
// flute, and the collet chuck that holds a tool 30 mm out; and the reference loop their cuts
// are set against.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "geometry/KvHolderSection.h"
#include "geometry/KvToolAssembly.h"
#include "geometry/KvZmapHeader.h"

namespace vqbench {

inline KvToolAssembly::Shape EndMill(int type, double diameter, double pitch) {
    KvToolAssembly::Shape shape;
    shape.type = type;
    shape.diameter = diameter;
    shape.secondSize = type == KvToolAssembly::kBall ? diameter / 2 : 0.0;
    shape.cuttingLength = 25;
    shape.tolerance = 0.01;
    shape.offsetU = 1.1 * pitch;
    shape.offsetV = pitch;
    return shape;
}

// The chuck's profile as the run hands it over: shank rows, then the holder rows.
inline std::vector<KvHolderSection> ColletChuckRows() {
    std::vector<KvHolderSection> rows(4);
    const float sizes[4][2] = {{10, 25}, {10, 30}, {22, 30}, {40, 60}};
    for (int i = 0; i < 4; ++i) {
        rows[i].sizeA = sizes[i][0];
        rows[i].z = sizes[i][1];
        rows[i].partBits = i < 2 ? 0x10000 : 0x20000;
    }
    return rows;
}

// What any loop over the same cells has to do for one move from a to b of a flat or ball cutter
// of radius r: for every cell whose centre lies within r of the move (in XY), the cutter's lowest
// point over it, and the cell lowered to that when it lies above. Returns the heights taken off.
inline double LowerFootprint(const KvZmapHeader& h, float* heights, const std::uint16_t* codes,
                             const std::array<double, 3>& a, const std::array<double, 3>& b,
                             double r, bool ball) {
    const double dx = b[0] - a[0], dy = b[1] - a[1], dz = b[2] - a[2];
    const double lengthSquared = dx * dx + dy * dy;
    const int ix0 =
        std::max(0, static_cast<int>((std::min(a[0], b[0]) - r - h.originX) / h.pitchX));
    const int ix1 =
        std::min(h.nx - 1, static_cast<int>((std::max(a[0], b[0]) + r - h.originX) / h.pitchX) + 1);
    const int iy0 =
        std::max(0, static_cast<int>((std::min(a[1], b[1]) - r - h.originY) / h.pitchY));
    const int iy1 =
        std::min(h.ny - 1, static_cast<int>((std::max(a[1], b[1]) + r - h.originY) / h.pitchY) + 1);
    double sum = 0;
    for (int iy = iy0; iy <= iy1; ++iy) {
        const double y = h.originY + iy * static_cast<double>(h.pitchY);
        const std::ptrdiff_t row = static_cast<std::ptrdiff_t>(iy) * h.nx;
        for (int ix = ix0; ix <= ix1; ++ix) {
            const double x = h.originX + ix * static_cast<double>(h.pitchX);
            double t = 0;
            if (lengthSquared > 0) {
                t = std::clamp(((x - a[0]) * dx + (y - a[1]) * dy) / lengthSquared, 0.0, 1.0);
            }
            const double ex = x - a[0] - t * dx, ey = y - a[1] - t * dy;
            const double d2 = ex * ex + ey * ey;
            if (d2 > r * r || codes[row + ix] == 0) continue;
            const double tip = a[2] + t * dz;
            const auto surface = static_cast<float>(ball ? tip + r - std::sqrt(r * r - d2) : tip);
            if (heights[row + ix] > surface) {
                sum += heights[row + ix] - surface;
                heights[row + ix] = surface;
            }
        }
    }
    return sum;
}

}  // namespace vqbench
