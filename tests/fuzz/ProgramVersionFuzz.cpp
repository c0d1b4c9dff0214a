/*
 * Searches the input, written out as a program file, for its version.
 */
#include "setup/ProgramVersionNote.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    vqsetup::ReadProgramVersion(vqfuzz::WriteInput(data, size, "program"));
    return 0;
}
