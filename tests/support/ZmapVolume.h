#pragma once

// The material a Z-map holds above its base, in mm^3: each material cell stands for a pitch
// rectangle round its centre.

#include "geometry/KvZmap2.h"

namespace vqtest {

inline double MaterialVolume(const KvZmap2& map) {
    const KvZmapHeader& h = map.Header();
    double volume = 0;
    for (std::size_t i = 0; i < map.Codes().size(); ++i) {
        if (map.Codes()[i] != ZmapCode::kEmpty) volume += map.Heights()[i] - h.baseZ;
    }
    return volume * h.pitchX * h.pitchY;
}

}  // namespace vqtest
