#include "geometry/KvPolFile.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    KvPolFile table;
    table.LoadFile(vqfuzz::WriteInput(data, size, "in.pol"));
    return 0;
}
