// The run folder scripts/run prepares with the real VarnquilRunSetup: the data folder has what
// an installation leaves there, so that the program finds its settings and its machine.

#include <gtest/gtest.h>

#include <string>

#include "foundation/KvMachineSettings.h"
#include "foundation/KvParam.h"
#include "foundation/KvRegistry.h"
#include "platform/FileIo.h"
#include "shell/app/KvAgreement.h"
#include "tests/support/BatchRun.h"
#include "tests/support/TempFolder.h"

namespace {

TEST(VarnquilRunSetup, TheDataFolderHoldsTheSettingsAndTheMachineTheyName) {
    vqtest::TempFolder folder;
    vqtest::ScopedEnv registry("VARNQUIL_REGISTRY_DIR", folder.File("registry"));
    const std::string data = folder.File("data");
    auto setUp = [&] {
        return vqtest::RunWithoutDisplay({VARNQUIL_RUNSETUP_PROGRAM, data},
                                         folder.File("stderr.txt"));
    };
    const vqtest::BatchRun first = setUp();
    ASSERT_EQ(first.exitCode, 0) << first.errors;
    EXPECT_EQ(GetSystemFolder(), data);
    EXPECT_TRUE(IsAgreementAccepted());

    // As the program starts: the settings of the data folder, and the machine they name in their
    // tool folder.
    const KvParam settings;
    EXPECT_EQ(settings.path, data + "/Varnquil.ini");
    KvMachineSettings machine;
    const std::string machineFile =
        KvMachineSettings::MakeFilePath(settings.toolFolder, settings.machineFile);
    ASSERT_EQ(machine.LoadFile(machineFile), 1) << machineFile;
    EXPECT_EQ(machine.atc.GetCount(), KvMachineSettings::kDefaultPockets);

    // A machine the user changed stays as it is.
    ASSERT_TRUE(vq::WriteFileAtomically(machineFile, "#\r\n# Machine File\r\n#\r\n"));
    ASSERT_EQ(setUp().exitCode, 0);
    EXPECT_EQ(vq::ReadWholeFile(machineFile), "#\r\n# Machine File\r\n#\r\n");
}

}  // namespace
