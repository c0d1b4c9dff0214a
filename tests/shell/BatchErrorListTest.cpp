// A project calculated by the real program in batch mode keeps the errors of its run in the
// error list file beside its error report, as a run in the window does, so that the window opens
// it later with the errors to step through.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "foundation/KvParam.h"
#include "nc/reports/KvNCErrorItems.h"
#include "platform/FileIo.h"
#include "shell/app/KvAgreement.h"
#include "shell/menu/KvGLMenu.h"
#include "shell/menu/KvMenuCommands.h"
#include "shell/panels/KvNCErrorDlg.h"
#include "tests/shell/ShellTestSupport.h"
#include "tests/support/BatchRun.h"
#include "tests/support/CalcFixtureProject.h"

namespace {

TEST(BatchErrorList, ABatchRunWritesTheErrorListThatTheWindowOpensWithTheProject) {
    vqtest::ShellFixture f;
    vqtest::CalcFixture fixture;
    // The pocket's line 7, "G00 X52.", moves at rapid from (50, 20, 8) to (52, 20, 8) through
    // the 10 mm high stock: the run's one error.
    fixture.pocketFaults = true;
    fixture.Write(f.folder.File("job"));
    const std::string program = f.folder.File("Varnquil");
    std::filesystem::copy_file(VARNQUIL_MAIN_PROGRAM, program);
    ASSERT_TRUE(vq::WriteFileAtomically(f.folder.File("Varnquil.ini"),
                                        "#\r\n# Parameter File\r\n#\r\nPROJECT-FOLDER = 0\r\n"));
    AcceptAgreement();
    const vqtest::BatchRun run =
        vqtest::RunWithoutDisplay({program, fixture.ProjectPath()}, f.folder.File("stderr.txt"));
    ASSERT_EQ(run.exitCode, 0) << run.errors;

    // Beside the error report job.htm.
    const std::string list = vq::AppendPath(fixture.folder, "job.els");
    KvNCErrorItems saved;
    ASSERT_EQ(saved.LoadErrorList(vq::AppendPath(fixture.folder, "job.htm")), 1) << list << "\n"
                                                                                 << run.errors;
    ASSERT_EQ(saved.Count(), 1) << vq::ReadWholeFile(list).value_or("");
    const KvNCErrorItem& error = saved.Items().front();
    EXPECT_EQ(error.process, 0);
    EXPECT_EQ(error.block, 6);  // line 7
    EXPECT_NE(error.code & 0x100, 0) << "a rapid move that cuts";
    const float from[3] = {50, 20, 8};
    const float to[3] = {52, 20, 8};
    for (int i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(error.from[i], from[i]) << i;
        EXPECT_FLOAT_EQ(error.to[i], to[i]) << i;
    }

    // The window opens the project with that error in its list.
    KvParam& settings = f.Main().Settings();
    fixture.UseToolFolder(settings);
    KvGLMenu menu(f.Main(), settings, KvGLMenuEnv{});
    f.ctx.Choosers().ExpectFiles({fixture.ProjectPath()});
    menu.OnMenuCommand(KvCmd::kProjectOpen);
    ASSERT_NE(menu.ErrorPanel(), nullptr);
    ASSERT_EQ(menu.ErrorPanel()->Errors().Count(), 1);
    EXPECT_EQ(menu.ErrorPanel()->Errors().Items().front(), error);
}

}  // namespace
