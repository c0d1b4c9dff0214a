// A .ruz grid as Blankmaker converts it: a grid it writes is one the main program takes as a
// work, with finite heights; a refusal says why.

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "blankmaker/BlankmakerMessages.h"
#include "blankmaker/RuzConversion.h"
#include "geometry/KvZmap2.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string written;
    RuzProblem problem;
    const std::string input = vqfuzz::WriteInput(data, size, "in.ruz");
    const int result = ConvertRuz({}, written, input, kRuzDefaultTolerance, &problem);
    if (result != kRuzConverted) {
        if (problem.what == RuzProblem::kNone || RuzProblemText(problem, input).empty()) {
            std::abort();
        }
        return 0;
    }
    KvZmap2 map;
    if (map.Load(written) != 1) std::abort();
    const auto heights = map.Heights();
    if (!std::all_of(heights.begin(), heights.end(), [](float z) { return std::isfinite(z); })) {
        std::abort();
    }
    return 0;
}
