// Prepares the registry store (at $VARNQUIL_REGISTRY_DIR when set) as an installation leaves
// it for a user who has accepted the usage agreement: the data folder stored as "System" and
// created with a settings file of the defaults and the default machine file the settings name
// (existing ones are kept), "Confirm" at the accepted value. scripts/run calls it for its run
// folder, so that runs there never ask, never miss their machine and never touch the user's own
// store.
//
//     VarnquilRunSetup <data folder>
//
// Exit code 0 when both files exist and both values are stored and read back, 1 otherwise.

#include <cstdio>
#include <string>

#include "foundation/KvMachineSettings.h"
#include "foundation/KvParam.h"
#include "foundation/KvRegistry.h"
#include "platform/FileIo.h"
#include "platform/Path.h"
#include "platform/ProgramFailure.h"
#include "shell/app/KvAgreement.h"

namespace {

int RunProgram(int argc, char** argv) {
    if (argc != 2 || argv[1][0] == '\0') {
        std::fprintf(stderr, "usage: VarnquilRunSetup <data folder>\n");
        return 1;
    }
    const std::string dataFolder = argv[1];
    if (!vq::CreateFolders(dataFolder)) {
        std::fprintf(stderr, "VarnquilRunSetup: cannot create %s\n", dataFolder.c_str());
        return 1;
    }
    const KvParam defaults(KvParam::DefaultsOnly{});
    const std::string settings = vq::AppendPath(dataFolder, "Varnquil.ini");
    if (!vq::FileExists(settings) && !defaults.WriteFile(settings)) {
        std::fprintf(stderr, "VarnquilRunSetup: cannot write %s\n", settings.c_str());
        return 1;
    }
    // The defaults keep the machine file in the tool folder ".", which is the data folder.
    const std::string machine = KvMachineSettings::MakeFilePath(dataFolder, defaults.machineFile);
    if (!vq::FileExists(machine) && !KvMachineSettings().SaveFile(machine)) {
        std::fprintf(stderr, "VarnquilRunSetup: cannot write %s\n", machine.c_str());
        return 1;
    }
    SetSystemFolder(dataFolder);
    AcceptAgreement();
    // A store that could not be written would only show as a refused batch run later.
    if (GetSystemFolder() != dataFolder || !IsAgreementAccepted()) {
        std::fprintf(stderr, "VarnquilRunSetup: the registry store cannot be written\n");
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    return vq::RunCatchingFailures("VarnquilRunSetup", "the set-up",
                                   [&] { return RunProgram(argc, argv); });
}
