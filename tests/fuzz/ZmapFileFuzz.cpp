#include "geometry/KvZmap2.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    KvZmap2 map;
    if (map.Load(vqfuzz::WriteInput(data, size, "in.zmp")) == 1) {
        map.GetMaxZ();
        map.GetMinZ();
    }
    return 0;
}
