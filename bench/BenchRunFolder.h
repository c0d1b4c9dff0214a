#pragma once

// A folder in which the benchmarks run the main program as scripts/run prepares one: its own
// registry store naming a data folder with the default settings, the usage agreement accepted,
// no display. Projects go into the folder beside the data folder.

#include <stdlib.h>

#include <filesystem>
#include <string>

#include "foundation/KvParam.h"
#include "foundation/KvRegistry.h"
#include "shell/app/KvAgreement.h"

namespace vqbench {

inline void PrepareRunFolder(const std::filesystem::path& folder) {
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder / "data");
    setenv("VARNQUIL_REGISTRY_DIR", (folder / "registry").c_str(), 1);
    unsetenv("DISPLAY");
    const std::string data = (folder / "data").string();
    KvParam(KvParam::DefaultsOnly{}).WriteFile((folder / "data" / "Varnquil.ini").string());
    SetSystemFolder(data);
    AcceptAgreement();
}

}  // namespace vqbench
