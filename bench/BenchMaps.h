#pragma once

// The machined stock the map benchmarks draw and dilate: a square map of `grid` cells of
// `pitch` mm along X and Y at 50 mm with a pocket at 35 mm holding a boss at 45 mm, a ramp
// rising from X 60 and jig clamps in the two front corners. `shape(x, y, z, code)` may then
// change each cell's height and code (a curved surface instead, a band of marks, a lift).

#include <cmath>
#include <cstdint>

#include "geometry/KvZmap2.h"

namespace vqbench {

template <typename Shape>
void MakeStockMap(KvZmap2& map, int grid, float pitch, Shape shape) {
    KvZmapHeader& h = map.Header();
    h.nx = h.ny = grid;
    h.pitchX = h.pitchY = pitch;
    h.baseZ = 0;
    map.Allocate(1, ZmapCode::kStock, 0);
    const float clampFrom = grid * pitch - 8;
    for (int iy = 0; iy < grid; ++iy) {
        for (int ix = 0; ix < grid; ++ix) {
            const float x = ix * pitch, y = iy * pitch;
            float z = 50;
            std::uint16_t code = ZmapCode::kStock;
            if (x > 10 && x < 50 && y > 10 && y < 60) z = 35;                      // pocket
            if (std::hypot(x - 30, y - 35) < 6) z = 45;                            // boss
            if (x >= 60) z = 40 + 0.5f * (x - 60);                                 // ramp
            if ((x < 8 || x > clampFrom) && y < 8) z = 55, code = ZmapCode::kJig;  // clamps
            shape(x, y, z, code);
            map.Heights()[map.Index(ix, iy)] = z;
            map.Codes()[map.Index(ix, iy)] = code;
        }
    }
    map.UpdateMinMax();
}

}  // namespace vqbench
