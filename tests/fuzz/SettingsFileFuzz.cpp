/*
 * Loads the input as a settings file over default settings, with message boxes silenced.
 */
#include "foundation/KvParam.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    vqfuzz::QuietContext quiet;
    KvParam settings{KvParam::DefaultsOnly{}};
    settings.LoadFile(vqfuzz::WriteInput(data, size, "Varnquil.ini"), true);
    return 0;
}
