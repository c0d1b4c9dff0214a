#include "tests/fuzz/FuzzSupport.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>

namespace vqfuzz {

std::string ScratchFile(const char* name) {
    static const std::string folder = [] {
        auto path =
            std::filesystem::temp_directory_path() / ("vqfuzz-" + std::to_string(::getpid()));
        std::filesystem::create_directories(path);
        return path.string();
    }();
    return folder + "/" + name;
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
