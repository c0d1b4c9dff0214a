#pragma once

// What the NC tests that cut share: the D10 flat end mill they cut with, and the air-cut rules
// of the tests that delete air runs.

#include "geometry/KvToolAssembly.h"
#include "nc/program/KvNCData.h"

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

// Air cuts deleted: 1 mm rest at each end, 5 mm at least, routes below 5 mm as G01, approaches
// 1 mm long at F300, no rapid feed for the CAM, traverses measured on the work with no space
// added.
inline void AirCutRules(KvNCData& program) {
    program.calc.aircutMode = 1;
    program.calc.aircutRest = 1;
    program.calc.minAircut = 5;
    program.calc.aircutG01Clear = 5;
    program.calc.aircutAppLen.value = 1;
    program.calc.aircutAppFeed.value = 300;
    program.calc.aircutAppChg = 0;
    program.calc.autoClearWork = 0;
    program.calc.autoClearSpace.value = 0;
    program.calc.rapidFCam = 0;
}

}  // namespace nctest
