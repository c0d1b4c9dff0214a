/*
 * Loads the input as a machine file into fresh settings, with message boxes silenced.
 */
#include "foundation/KvMachineSettings.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    vqfuzz::QuietContext quiet;
    KvMachineSettings machine;
    machine.LoadFile(vqfuzz::WriteInput(data, size, "in.mcn"));
    return 0;
}
