/*
 * Reads the input as a holder shape file into an empty holder, ignoring the result.
 */
#include "clampconv/HolderShapeFile.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tooling/KvHolder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    KvHolder holder;
    ReadHolderShape(vqfuzz::WriteInput(data, size, "shape.txt"), holder);
    return 0;
}
