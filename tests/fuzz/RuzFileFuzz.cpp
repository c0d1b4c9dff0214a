/*
 * Loads the input as a .ruz grid and, if accepted, takes its maximum height.
 */
#include "geometry/KvZmap2.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    KvZmap2 map;
    if (map.LoadRuz(vqfuzz::WriteInput(data, size, "in.ruz")) == 1) map.GetMaxZ();
    return 0;
}
