#include "tests/fuzz/FuzzSupport.h"
#include "tooling/KvToolLibrary.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    vqfuzz::QuietContext quiet;
    // A small capacity reaches the limit paths with small inputs too.
    KvToolLibrary library(8);
    library.ReadToolFile(vqfuzz::WriteInput(data, size, "in.tld"));
    return 0;
}
