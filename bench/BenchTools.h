#pragma once

// The tools the benchmarks cut with: an end mill of a given type and diameter with 25 mm of
// flute, and the collet chuck that holds a tool 30 mm out.

#include <vector>

#include "geometry/KvHolderSection.h"
#include "geometry/KvToolAssembly.h"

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

}  // namespace vqbench
