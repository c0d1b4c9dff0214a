/*
 * Feeds the input bytes, saved as tool.xml, to the XML reader of a fresh record.
 */
#include "tests/fuzz/FuzzSupport.h"
#include "tooling/KvToolRecord.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    vqfuzz::QuietContext quiet;
    KvToolRecord tool;
    tool.ReadXml(vqfuzz::WriteInput(data, size, "tool.xml"));
    return 0;
}
