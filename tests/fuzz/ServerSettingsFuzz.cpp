#include <cstdlib>

#include "meshrelay/KvServerSettings.h"
#include "tests/fuzz/FuzzSupport.h"

// Meshrelay.ini beside the program: the keys, and the folders that follow from them.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static vqfuzz::QuietContext quiet;
    const std::string ini = vqfuzz::WriteInput(data, size, "Meshrelay.ini");
    KvServerSettings settings;
    settings.Load(ini.substr(0, ini.size() - 4));
    if (settings.interval < KvServerSettings::kMinInterval ||
        settings.interval > KvServerSettings::kMaxInterval) {
        std::abort();
    }
    settings.AllowedFolders();
    return 0;
}
