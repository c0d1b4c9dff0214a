#include "tests/fuzz/FuzzSupport.h"
#include "tooling/KvHolderLibrary.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    vqfuzz::QuietContext quiet;
    // Small capacities reach the limit paths with small inputs too.
    KvHolderLibrary library(8, 4);
    library.ReadFile(vqfuzz::WriteInput(data, size, "in.hld"));
    return 0;
}
