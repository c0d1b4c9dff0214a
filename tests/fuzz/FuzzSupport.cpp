#include "tests/fuzz/FuzzSupport.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

namespace vqfuzz {

namespace {

// The process's scratch folder, gone with the process when it ends normally (a crash leaves it,
// input and all, to be looked at).
class ScratchFolder {
public:
    ScratchFolder()
        : path_(std::filesystem::temp_directory_path() / ("vqfuzz-" + std::to_string(::getpid()))) {
        std::filesystem::create_directories(path_);
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    std::string File(const char* name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

}  // namespace

std::string ScratchFile(const char* name) {
    static const ScratchFolder folder;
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
