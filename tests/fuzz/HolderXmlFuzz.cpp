/*
 * Reads the input as a holder's XML file, with message boxes silenced.
 */
#include "tests/fuzz/FuzzSupport.h"
#include "tooling/KvHolder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    vqfuzz::QuietContext quiet;
    KvHolder holder;
    holder.ReadXml(vqfuzz::WriteInput(data, size, "holder.xml"));
    return 0;
}
