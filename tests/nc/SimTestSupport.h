#pragma once

// What the NC tests that cut share: the D10 flat end mill they cut with.

#include "geometry/KvToolAssembly.h"

namespace nctest {

// 20 mm of cutting edge, measured at 0.1 mm pitch.
inline KvToolAssembly::Shape FlatD10() {
    KvToolAssembly::Shape s;
    s.type = KvToolAssembly::kFlat;
    s.diameter = 10;
    s.cuttingLength = 20;
    s.tolerance = 0.01;
    s.offsetU = 0.11;
    s.offsetV = 0.1;
    return s;
}

}  // namespace nctest
