#pragma once

// A folder in which the real program runs as an installation leaves it: its own registry store
// naming a data folder with the default settings, and the usage agreement accepted. Projects
// go into the folder beside the data folder.

#include <filesystem>
#include <string>

#include "foundation/KvParam.h"
#include "foundation/KvRegistry.h"
#include "shell/app/KvAgreement.h"
#include "tests/support/TempFolder.h"

namespace vqtest {

class BatchRunFolder {
public:
    BatchRunFolder() {
        const std::string data = folder_.File("data");
        std::filesystem::create_directory(data);
        KvParam(KvParam::DefaultsOnly{}).WriteFile(data + "/Varnquil.ini");
        SetSystemFolder(data);
        AcceptAgreement();
    }

    const std::string& Path() const { return folder_.Path(); }
    std::string File(const std::string& name) const { return folder_.File(name); }

private:
    TempFolder folder_;
    ScopedEnv registry_{"VARNQUIL_REGISTRY_DIR", folder_.File("registry")};
};

}  // namespace vqtest
