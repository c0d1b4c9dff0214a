/*
 * Reads the input as a grid surface, once for each value of the pinion flag.
 */
#include <cstdio>

#include "geometry/KvGridSurface.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = vqfuzz::WriteInput(data, size, "in.txt");
    for (bool pinion : {false, true}) {
        // Reopened so each pass starts at the first byte.
        std::FILE* f = std::fopen(path.c_str(), "rb");
        if (!f) return 0;
        KvGridSurface grid(f, pinion);
        std::fclose(f);
    }
    return 0;
}
