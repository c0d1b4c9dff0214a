#include "tests/fuzz/FuzzSupport.h"

#include <cstdio>
#include <string>

#include "tests/support/TempFolder.h"

namespace vqfuzz {

std::string ScratchFile(const char* name) {
    // Gone with the process when it ends normally; a crash leaves it, input and all, to be
    // looked at.
    static const vqtest::TempFolder folder;
    return folder.File(name);
}

std::string WriteInput(const std::uint8_t* data, std::size_t size, const char* name) {
    std::string path = ScratchFile(name);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f) {
        if (size) std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    return path;
}

QuietContext::QuietContext() {
    messages_.SetSink([](const std::string&) {});
    context_.SetMessages(&messages_);
    context_.batchMode = true;
}

}  // namespace vqfuzz
