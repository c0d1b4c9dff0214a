#include "blankmaker/RuzConversion.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string written;
    ConvertRuz({}, written, vqfuzz::WriteInput(data, size, "in.ruz"), kRuzDefaultTolerance);
    return 0;
}
